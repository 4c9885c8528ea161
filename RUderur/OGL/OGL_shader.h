#ifndef OGL_SHADER_H
#define OGL_SHADER_H
// GLSL programs made from files in "Resources/shaders/", with a text of
// #define lines in front and cached uniform locations; and families of them,
// one program per combination of compile-time flags, built on first use.
#include <set>
#include <string>
#include <vector>

// One linked program; main thread, with the context current. A file that
// cannot be read or a stage that fails to compile is a fatal alert (see reload).
class OGL_shader {
public:
	unsigned                 program;	// the GL program object
	unsigned                 vertex_obj;	// the compiled stage, 0 between reloads
	unsigned                 geometry_obj;	// 0: no geometry stage
	unsigned                 fragment_obj;	// the compiled stage, 0 between reloads
	std::string              vertex_path;	// "Resources/shaders/" and the name given
	std::string              geometry_path;	// empty: no geometry stage
	std::string              fragment_path;	// "Resources/shaders/" and the name given
	std::string              prefix;	// #define lines put before each stage's file
	std::vector<std::string> uniform_names;	// in the order get_uniform_loc counts
	std::vector<int>         uniform_locs;	// read at each link; -1: the program has no such uniform

	static std::set<OGL_shader*> shaders;	// every live program, by address
	static OGL_shader*            current_shader;	// the one bind() last used; null: fixed function

	// Both name lists end with a null; a null list means none. A null
	// geometry name means no geometry stage.
	OGL_shader(const char* vertex, const char* geometry, const char* fragment, const char* prefix,
	           const char** uniform_names);
	// The same from strings; an empty geometry name means no geometry stage.
	OGL_shader(const std::string& vertex, const std::string& geometry, const std::string& fragment,
	           const char* prefix, const std::vector<std::string>& uniform_names);
	~OGL_shader();	// the program and its stages deleted, out of `shaders`
	OGL_shader(const OGL_shader&) = delete;	// one owner of the GL objects
	OGL_shader& operator=(const OGL_shader&) = delete;	// one owner, as the copy

	// Compiles and links the files again, the uniform locations read anew.
	// A failure is a fatal alert, except from_command (asked for by the user):
	// then the user is told and it tries again until the files compile.
	void reload(int from_command);
	static void reload_all_shaders(int from_command);	// every live program
	static void do_reload();	// the shader reload command's action
	void bind();	// uses this program; no GL call when it is current already
	static void unbind_shaders();	// back to fixed function
	// The location of the i-th uniform of the list the program was made with.
	int  get_uniform_loc(int i) const { return uniform_locs.at(i); }

private:
	void init(const std::string& vertex, const std::string& geometry, const std::string& fragment,
	          const char* prefix);
	// Compiles one stage's file into obj; a missing file ends the program with an alert.
	int  compile_stage(unsigned& obj, unsigned kind, const std::string& path, int alert_line);
};

// A family of programs, one per combination of flag values; owns every variant it built.
class OGL_shader_conditional {
public:
	std::string               base_prefix;	// put before every variant's #define lines
	std::string               vertex, geometry, fragment;	// the files' names; geometry empty: none
	std::vector<std::string>  uniform_names;	// every variant is made with this list
	std::vector<std::string>  flag_names;	// each one #define'd to its value
	std::vector<int>          flag_radices;	// how many values each flag takes
	std::vector<OGL_shader*>  variants;	// by id; null: not built yet

	// A null radix list gives every flag two values.
	OGL_shader_conditional(const char* vertex, const char* geometry, const char* fragment,
	                       const char** uniform_names, const char** flag_names, const int* flag_radices,
	                       const char* prefix);
	~OGL_shader_conditional();	// every variant built
	OGL_shader_conditional(const OGL_shader_conditional&) = delete;	// owns its variants
	OGL_shader_conditional& operator=(const OGL_shader_conditional&) = delete;	// owns its variants, as the copy

	// A combination of flag values as a variant's number, the first flag lowest, and back;
	// flags_from_id returns how many flags it wrote.
	int  id_from_flags(const int* values) const;	// values: one per flag, each below its radix
	int  flags_from_id(int id, int* values) const;	// values must hold one per flag
	std::string variant_prefix(int id) const;	// the base prefix and one #define per flag
	void build(int id);	// makes the variant anew
	void bind(int id);	// uses the variant, built first when it is not yet
	// The i-th uniform's location in a built variant.
	int  get_uniform_loc(int id, int i) const { return variants.at(id)->get_uniform_loc(i); }
};

// The texts handed to the compiler for one stage, in order, before the file.
enum { shader_vertex = 0, shader_geometry = 1, shader_fragment = 2 };
// The #define lines that tell a shader its platform and whether the driver is limited.
std::string OGL_shader_platform_prefix(int limited);
// The texts put before a stage's file (stage: shader_vertex and so on), the prefix last.
std::vector<std::string> OGL_shader_stage_texts(int stage, int limited, const std::string& prefix);

#endif
