// The engine's small maths library. Values are 32-bit floats; sums of
// products are formed in double and stored as float. Points are row vectors
// multiplied on the left (p' = p * M); the world is Z-up.
#pragma once

struct Vec3 {
    float x, y, z;
};

// Rows 0-2: rotation and scale; row 3: translation.
struct Matrix43 {
    float m[4][3];
};

// Row-major, row vectors; row 3 holds the translation, column 3 is
// (0, 0, 0, 1) for affine matrices.
struct Matrix44 {
    float m[4][4];
};

struct Quat {
    float w, x, y, z;
};

struct Box {
    float minX, maxX, minY, maxY, minZ, maxZ;
};

// Answers of BoxInFrustum.
constexpr int kBoxOutside = 1;
constexpr int kBoxInside = 2;
constexpr int kBoxPartly = 3;

// Vectors shorter than 1e-5 become (0, 0, 0).
void Vec3Normalize(Vec3* v);
// out = a x b, normalised; (0, 0, 0) when the product's squared length is below 1e-5.
void Vec3Cross(Vec3* out, const Vec3& a, const Vec3& b);

void Matrix43Identity(Matrix43* m);
void Matrix44Identity(Matrix44* m);

// Products may write over either operand.
void Matrix44Multiply(Matrix44* out, const Matrix44& a, const Matrix44& b);
// Both affine: the 3x3 product, translation = a.t * b.3x3 + b.t, column 3 = (0, 0, 0, 1).
void Matrix44MultiplyAffine(Matrix44* out, const Matrix44& a, const Matrix44& b);
// a * p for a projection p whose entries 1, 2, 3, 4, 6 and 7 are zero; only
// entries 0, 5 and 8-15 of p are read.
void Matrix44MultiplyProjection(Matrix44* out, const Matrix44& a, const Matrix44& p);
void Matrix44Transpose(const Matrix44& in, Matrix44* out);
void Matrix43Multiply(Matrix43* out, const Matrix43& a, const Matrix43& b);
void Matrix43ToMatrix44(const Matrix43& in, Matrix44* out);

void QuatFromAxisAngle(float degrees, const Vec3& unitAxis, Quat* out);
// A rotation too small to have an axis gives (0, 0, 1) and 0 degrees.
void QuatToAxisAngle(const Quat& q, Vec3* axis, float* degrees);
// Along the shorter arc; the result is not renormalised.
void QuatSlerp(const Quat& a, const Quat& b, float t, Quat* out);
// From the rotation rows; the inverse of QuatToMatrix43 up to the sign of the
// whole quaternion.
void QuatFromMatrix(const Matrix43& m, Quat* out);
void QuatToMatrix43(const Quat& q, Matrix43* out);

// Blend weight of `value` in [start, start + length]:
// mode 0 linear, 1 square root, 2 cube root, 3 square, 4 cube, 5 steep in the
// middle, 6 flat in the middle, other modes linear. Modes 1-6 clamp their
// position to [0, 1]; linear modes extrapolate. A zero length is a step:
// 0 before start, 1 from start on.
float EaseCurve(float value, float start, float length, int mode);

// The box against the clip volume of M (world * view * projection):
// kBoxOutside, kBoxInside or kBoxPartly. A node that is always drawn passes
// alwaysPartly and gets kBoxPartly at once.
int BoxInFrustum(const Box& box, bool alwaysPartly, const Matrix44& m);
// 1 unless all eight corners lie outside one clip plane.
int BoxVisible(const Box& box, const Matrix44& m);

// Knot span of u for knots[0..last]; `hint` (or -1) is tried first. A u
// outside [knots[degree], knots[last]] gives the nearest end span.
int BSplineFindSpan(int hint, int last, int degree, float u, const float* knots);
// The degree + 1 non-zero basis functions at u into n[0..degree].
void BSplineBasis(int span, float u, int degree, const float* knots, float* n);

// In-place LU decomposition (Crout, implicit partial pivoting) of the n x n
// row-major matrix; permutation[j] records the pivot row taken for column j and
// parity is +1 or -1. 0 when a row is entirely zero (nothing is changed).
int LuDecompose(float* matrix, int* permutation, float* parity, int n);

// A pick in [min, max] that keeps `current` three times in four when it is in
// range; reversed bounds are swapped.
int RandomInRange(int min, int max, int current);
