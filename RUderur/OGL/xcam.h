#ifndef XCAM_H
#define XCAM_H
// The camera: the framework's own copy of GL's projection and modelview,
// computed in double precision and handed to GL whole.

#include "UTL_stat.h"

// Debug switches: cull or clip against only the central tenth of the view.
extern UTL_stat gKillCull, gKillClip, gExtraNear;

// Plain data, copied freely; main thread (Calc* may read GL's modelview).
class xcam_class {
public:
	bool   ortho;	// the projection is orthographic (the ortho_* box holds)
	double near_z, far_z, fake_far_z;	// eye-space z: minus the distances
	double top_plane[3], left_plane[3], right_plane[3], bottom_plane[3];	// inward normals
	double ortho_top, ortho_left, ortho_right, ortho_bottom;	// the orthographic box, eye units
	bool   changed;	// set by each change of a matrix; nothing reads it
	bool   fetch_modelview;	// GL's modelview may differ from ours
	double projection[16];	// column-major, as GL's
	double modelview[16];	// column-major; GL's own is read back first when fetch_modelview

	xcam_class();	// identity matrices, a unit orthographic view
	xcam_class(const xcam_class& o) = default;	// a plain copy of both matrices and planes
	explicit xcam_class(const xcam_class* o);	// a copy of *o; null: as the default
	xcam_class& operator=(const xcam_class& o) = default;	// every field copied; no GL call

	// The projection, as glOrtho, glFrustum and gluPerspective (fovy in degrees) make it;
	// the clip planes follow.
	void SetupOrtho(double left, double right, double bottom, double top, double near_d, double far_d);
	void SetupFrustum(double left, double right, double bottom, double top, double near_d, double far_d);
	void SetupPerspective(double fovy, double aspect, double near_d, double far_d);
	// Culls beyond `distance` (never beyond the real far plane) without changing the projection.
	void SetFakeFarClippingPlane(double distance);
	void ResetFakeFarClippingPlane();	// culling at the far plane again

	void Identity();	// the modelview
	// The modelview looking from the eye at the target, `u` up.
	void LookAtPtFromPt(double ex, double ey, double ez, double tx, double ty, double tz,
	                    double ux, double uy, double uz);
	// Looking at (x, y, z) from `distance` away, heading and pitch in radians, y up.
	void LookAtPtFromDir(double x, double y, double z, double heading, double pitch, double distance);
	// The modelview times a translation or a rotation (degrees about the axis).
	void Translate(double x, double y, double z);
	void Rotate(double angle, double x, double y, double z);

	// The view's up, forward and right, in world space, unit length.
	void CalcUp(double* out3);
	void CalcDirection(double* out3);
	void CalcRight(double* out3);
	// Unit axes for a sprite: upright on the ground, or facing the camera whole.
	void CalcBillboardGround(float* right3, float* up3);
	void CalcBillboardCamera(float* right3, float* up3);
	// The cosines of half the field of view; 0 (untouched) for an orthographic view.
	int  GetFOVHalfCosines(float* horizontal, float* vertical);
	// A world point as window units (the window's origin and pixel scale taken off).
	void mtr_to_pix(const double* world3, double* out2);
	// The box of the view volume up to max_distance within y_low..y_high; 0
	// (and an empty box) when a matrix is singular.
	int  GetFrustumBounds(double max_distance, double y_low, double y_high, double* min3, double* max3);
	// This camera as the light's along light_dir3, fitted round viewer's volume;
	// a viewer with a singular matrix leaves it as it is.
	void LookAtCamera(xcam_class* viewer, const double* light_dir3, double distance, double& near_out, double& far_out);
};

// Adds the part of segment pq inside the band y_low <= y <= y_high to the box.
void accum_segment(double y_low, double y_high, const double* p, const double* q, double* min3, double* max3);

extern xcam_class xcam;	// the one camera the frame draws with

#endif
