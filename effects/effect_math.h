// The effect code's own small maths: a 4x4 float matrix with row vectors
// (p' = p x M; rows 0..2 the axes, row 3 the translation), plain 3- and
// 4-float vectors and quaternions (x, y, z, w). Angles are radians.
#pragma once

#include <cstdint>

struct EffectMatrix {
    float m[16];

    EffectMatrix() { SetIdentity(); }

    void SetIdentity();
    void Set(const float* values16);
    void Assign(const EffectMatrix& other) { *this = other; }
    // Rows from a 4x3 matrix (12 floats); fourth column 0, 0, 0, 1.
    void SetFrom4x3(const float* m12);
    void Get4x3(float* out12) const;
    // Row i (0..3) = v; other i: no change.
    void SetRow(int i, const float* v);
    // out = the first three columns of row i (0..3); other i: out untouched.
    float* GetRow(int i, float* out) const;
    float Get(int i, int j) const { return m[i * 4 + j]; }
    float& At(int i, int j) { return m[i * 4 + j]; }
    static void ScaleAll(EffectMatrix* out, float s, const EffectMatrix& in);
    float Determinant() const;
    void Adjugate(EffectMatrix* out) const;
    // Below this |determinant| a matrix counts as singular: Inverse then
    // writes the identity and returns 0 (an object keyed to scale 0 has one
    // each frame, and its inverse must not feed NaNs to inside tests).
    static constexpr float kSingular = 1e-12f;
    int Inverse(EffectMatrix* out) const;
    void NormaliseAxes();
    // local false: along the matrix's own axes; true: M = M x T (parent frame).
    void Translate(float x, float y, float z, bool parentFrame);
    // M = S x M.
    void Scale(float sx, float sy, float sz);
    // M = Rx(a) x M.
    void RotateX(float a);
    // 0 and no change for a zero axis; postMultiply true: M = M x R, else R x M.
    int RotateAxisAngle(float a, float x, float y, float z, bool postMultiply);
    // M = R(q) x M.
    void RotateQuaternion(float x, float y, float z, float w);
};

void EffectMatrixMultiply(EffectMatrix* out, const EffectMatrix& a, const EffectMatrix& b);
// out = (p, 1) x M.
void EffectTransformPoint(float* out, const float* p, const EffectMatrix& m);
float EffectVectorLength(const float* v);
// 0 (unchanged) when shorter than the limit; 1 otherwise.
int EffectVectorNormalise(float* v);
void EffectQuaternionNormalise(float* q);
void EffectVectorCross(const float* a, const float* b, float* out);
void EffectQuaternionSlerp(float* out, const float* a, const float* b, float f);
void EffectVectorPerpendicular(float* out, float x, float y, float z);
// 3x3 rotation block of a unit quaternion into an identity-padded matrix.
void EffectQuaternionToMatrix(const float* q, EffectMatrix* out);

constexpr float kEffectTwoPi = 6.2831855f;
constexpr float kEffectDegToRad = 0.017453292f;
