#ifndef OGL_GEOMETRY_H
#define OGL_GEOMETRY_H
// Plane and space geometry on small value types, double precision, no GL.
// A quad strip is a list of Point3 in pairs: point 2k and 2k + 1 are the two
// sides of cross-section k (even points one rail, odd points the other).
#include <vector>

extern const double PI2;	// two pi

struct Point2 { double x, y; };
struct Point3 { double x, y, z; };
typedef Point2 Vector2;
typedef Point3 Vector3;

struct Segment2 { Point2 p1, p2; };
struct Segment3 { Point3 p1, p2; };
typedef std::vector<Point2> Polygon2;	// the last point connects back to the first
typedef std::vector<Point3> Polygon3;
struct Line3 { Point3 pt; Vector3 dir; };
struct Plane3 { Vector3 n; double d; };	// n.p = d
struct Sphere3 { Point3 c; double r2; };	// centre, radius squared

// Maps one box onto another linearly, axis by axis.
struct CoordTranslator {
	Point2 src_min, src_max, dst_min, dst_max;	// corners; a box of no width divides by zero
	Point2 Forward(Point2 p) const;	// a point of the source box in the destination box
	Point2 Reverse(Point2 p) const;	// and back
};

// Going counter-clockwise from a, b comes strictly before c.
bool   Is_CCW_Between(const Vector2& a, const Vector2& b, const Vector2& c);
// Signed overhang of the first cross-section: > 0 when the even rail reaches further.
double LongerSideOfQuad(const std::vector<Point3>& q);
// The segment moved `dist` to its left (in 3D: left as seen with `up` up).
void   MoveSegLeft(const Segment2& s, double dist, Segment2& out);
void   MoveSegLeft(const Segment3& s, double dist, Segment3& out, const Vector3& up);
// The largest inset (each edge at its weight times it; null weights: 1)
// before an edge shrinks to nothing.
double CalcMaxInset(const Polygon2& poly, const double* weights, bool closed);
// Drops a corner next to an edge shorter than short_edge, or, between two edges
// longer than long_edge, one nearer their line than sqrt(max_dev_sq) and
// turning less than acos(min_cos); three points stay.
void   ReducePolygon(Polygon2& poly, double max_dev_sq, double min_cos, double long_edge, double short_edge);
// The outline with every edge moved `dist` (times its weight) to its left: one
// point per corner, two where it turns back; on_added(i, ref) for each point
// made from corner i.
void   InsetPolygon(const Polygon2& poly, const double* weights, double dist, bool closed, Polygon2& out,
                    void (*on_added)(int, void*), void* ref);
void   InsetPolygon(const Polygon3& poly, const double* weights, double dist, bool closed, const Vector3& up,
                    Polygon3& out);
void   ReverseQuadStrip(std::vector<Point3>& strip);	// its last cross-section first
// The smallest growth of s that takes in p (p outside s); the next one only when p is outside.
void   ExtendBoundingSphereToPt1(const Point3& p, Sphere3& s);
void   ExtendBoundingSphereToPt(const Point3& p, Sphere3& s);
// b grown to hold a too (an empty sphere is radius 0).
void   ExtendBoundingSphereToSphere(const Sphere3& a, Sphere3& b);
bool   lesser_y_then_x_then_z(const Point3& a, const Point3& b);	// an order by y, then x, then z
// A sphere round all the points, quick and not the least; s untouched when there are none.
void   FastBoundingSphere(const std::vector<Point3>& pts, Sphere3& s);
// p inside a convex polygon (or on its edges), by the side of each edge.
bool   PointInPolygon3(const Polygon3& poly, const Point3& p);
// Where the two lines' offsets meet in the plane through the junction; false when they are parallel.
bool   IntersectLinesAroundJunction(const Line3& a, const Line3& b, const Point3& junction, Point3& out);
// `count` pieces of the curve from p1 to p2 (a straight one is one piece), the
// control points those given; points nearer an end than its skip are left out.
void   BezierCurve(const Point3& p1, const Point3& p2, bool has_c1, bool has_c2, const Point3& c1,
                   const Point3& c2, int count, double skip_start, double skip_end, std::vector<Point3>& out);
// A strip `widths` wide along the chain, each side across its up vector; needs
// one up and one width per point, else the strip stays empty.
void   ChainToQuadStrip(const std::vector<Point3>& chain, const std::vector<Vector3>& ups,
                        const std::vector<double>& widths, std::vector<Point3>& strip);
// Cuts `dist` off the strip's front (back), the cut part into `removed`;
// square: the cut across the strip, not along each rail.
void   RemoveFromQuadStripFront(std::vector<Point3>& strip, double dist, std::vector<Point3>& removed, bool square);
void   RemoveFromQuadStripBack(std::vector<Point3>& strip, double dist, std::vector<Point3>& removed, bool square);
// The part of the polygon where n.p <= d (behind the plane as its normal points).
void   ClipToHalfPlane3(const Polygon3& poly, const Plane3& plane, Polygon3& out);

#endif
