# The demo release's test runs the release builder.
add_dependencies(test_scripts make_release)
# The layer check's test compiles a probe with the build's compiler.
target_compile_definitions(test_scripts PRIVATE VANTOR_CXX="${CMAKE_CXX_COMPILER}")
