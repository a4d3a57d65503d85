/*
 * Computes matrix, vector and quaternion arithmetic on plain float arrays, keeping no state
 * outside the arguments. Points are row vectors, so in a product a x b the transform a acts first.
 * The axis-angle and quaternion rotations build a matrix and pass it to EffectMatrixMultiply,
 * while Inverse rests on Determinant and Adjugate, which take their minors from Minor. Products,
 * transformed points and cross products are built in locals first, so the output may be one of the
 * inputs.
 */
#include "effects/effect_math.h"

#include <cmath>
#include <cstring>

void EffectMatrix::SetIdentity() {
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void EffectMatrix::Set(const float* v) {
    std::memcpy(m, v, sizeof m);
}

void EffectMatrix::SetFrom4x3(const float* a) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = a[r * 3 + c];
        m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

void EffectMatrix::Get4x3(float* out) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = m[r * 4 + c];
}

void EffectMatrix::SetRow(int i, const float* v) {
    if (i < 0 || i > 3) return;
    for (int c = 0; c < 3; ++c) m[i * 4 + c] = v[c];
}

float* EffectMatrix::GetRow(int i, float* out) const {
    if (i < 0 || i > 3) return out;
    for (int c = 0; c < 3; ++c) out[c] = m[i * 4 + c];
    return out;
}

void EffectMatrix::ScaleAll(EffectMatrix* out, float s, const EffectMatrix& in) {
    for (int i = 0; i < 16; ++i) out->m[i] = in.m[i] * s;
}

namespace {

// Determinant of the 3x3 minor of `a` without row r and column c.
float Minor(const float* a, int r, int c) {
    float v[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == r) continue;
        for (int j = 0; j < 4; ++j) {
            if (j == c) continue;
            v[k++] = a[i * 4 + j];
        }
    }
    // v holds the nine kept elements in row order, expanded here along their first row.
    return v[0] * (v[4] * v[8] - v[5] * v[7]) - v[1] * (v[3] * v[8] - v[5] * v[6]) +
           v[2] * (v[3] * v[7] - v[4] * v[6]);
}

}  // namespace

// Expands along row 0 with signs +, -, +, -.
float EffectMatrix::Determinant() const {
    float d = 0.0f;
    for (int c = 0; c < 4; ++c) {
        const float cof = ((c & 1) ? -1.0f : 1.0f) * Minor(m, 0, c);
        d += m[c] * cof;
    }
    return d;
}

// The cofactor of (i, j) lands at (j, i); this transposition is what lets Inverse just divide by
// the determinant.
void EffectMatrix::Adjugate(EffectMatrix* out) const {
    EffectMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j * 4 + i] = (((i + j) & 1) ? -1.0f : 1.0f) * Minor(m, i, j);
    *out = r;
}

int EffectMatrix::Inverse(EffectMatrix* out) const {
    const float d = Determinant();
    // The limit is absolute, so small scales count too: a uniform scale of 0.00005 has determinant
    // 1.25e-13 and yields the identity. NaN fails every comparison, hence the separate finite
    // test.
    if (!std::isfinite(d) || std::fabs(d) < kSingular) {
        out->SetIdentity();
        return 0;
    }
    EffectMatrix adj;
    Adjugate(&adj);
    ScaleAll(out, 1.0f / d, adj);
    return 1;
}

void EffectMatrix::NormaliseAxes() {
    for (int r = 0; r < 3; ++r) {
        float* row = m + r * 4;
        const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        // An axis scaled to zero stays zero instead of becoming NaN.
        if (len > 0.0f) {
            row[0] /= len;
            row[1] /= len;
            row[2] /= len;
        }
    }
}

void EffectMatrix::Translate(float x, float y, float z, bool parentFrame) {
    if (!parentFrame) {
        // The axes are used with their scale: with row 0 = (2, 0, 0), x = 3 moves the origin by 6.
        for (int c = 0; c < 3; ++c) m[12 + c] += x * m[c] + y * m[4 + c] + z * m[8 + c];
        return;
    }
    // M x T: every row's w component carries the move.
    for (int r = 0; r < 4; ++r) {
        m[r * 4 + 0] += m[r * 4 + 3] * x;
        m[r * 4 + 1] += m[r * 4 + 3] * y;
        m[r * 4 + 2] += m[r * 4 + 3] * z;
    }
}

// Scales rows 0..2 only, so the translation in row 3 stays and the object grows about its own
// origin.
void EffectMatrix::Scale(float sx, float sy, float sz) {
    for (int c = 0; c < 4; ++c) {
        m[c] *= sx;
        m[4 + c] *= sy;
        m[8 + c] *= sz;
    }
}

void EffectMatrix::RotateX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    for (int k = 0; k < 4; ++k) {
        // Both old rows are read before either is written. At 90 degrees row 1 becomes the old row
        // 2 and row 2 the negated old row 1.
        const float r1 = m[4 + k], r2 = m[8 + k];
        m[4 + k] = c * r1 + s * r2;
        m[8 + k] = c * r2 - s * r1;
    }
}

int EffectMatrix::RotateAxisAngle(float a, float x, float y, float z, bool postMultiply) {
    float l = x * x + y * y + z * z;
    // l is still the squared length here, so the limit is an axis length of about 0.0003.
    if (std::fabs(l) < 1e-7f) return 0;
    if (l != 1.0f) {
        l = std::sqrt(l);
        x /= l;
        y /= l;
        z /= l;
    }
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    EffectMatrix r;
    r.m[0] = t * x * x + c;
    r.m[1] = t * x * y + s * z;
    r.m[2] = t * x * z - s * y;
    r.m[4] = t * x * y - s * z;
    r.m[5] = t * y * y + c;
    r.m[6] = t * y * z + s * x;
    r.m[8] = t * x * z + s * y;
    r.m[9] = t * y * z - s * x;
    r.m[10] = t * z * z + c;
    // R x M keeps the translation row and turns the object in place; M x R also swings the
    // translation around the parent's origin.
    EffectMatrix out;
    if (postMultiply)
        EffectMatrixMultiply(&out, *this, r);
    else
        EffectMatrixMultiply(&out, r, *this);
    *this = out;
    return 1;
}

// Expects unit length and does not normalise. For q = (0, 0, 0.7071, 0.7071), a quarter turn about
// z, m[0] is 0 and m[1] is 1, so the x axis turns onto y.
void EffectQuaternionToMatrix(const float* q, EffectMatrix* out) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out->SetIdentity();
    out->m[0] = 1 - 2 * (y * y + z * z);
    out->m[1] = 2 * (x * y + w * z);
    out->m[2] = 2 * (x * z - w * y);
    out->m[4] = 2 * (x * y - w * z);
    out->m[5] = 1 - 2 * (x * x + z * z);
    out->m[6] = 2 * (y * z + w * x);
    out->m[8] = 2 * (x * z + w * y);
    out->m[9] = 2 * (y * z - w * x);
    out->m[10] = 1 - 2 * (x * x + y * y);
}

void EffectMatrix::RotateQuaternion(float x, float y, float z, float w) {
    const float q[4] = {x, y, z, w};
    EffectMatrix r, out;
    EffectQuaternionToMatrix(q, &r);
    EffectMatrixMultiply(&out, r, *this);
    *this = out;
}

void EffectMatrixMultiply(EffectMatrix* out, const EffectMatrix& a, const EffectMatrix& b) {
    EffectMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    *out = r;
}

// Adds the translation row but ignores the fourth column, so there is no perspective divide.
void EffectTransformPoint(float* out, const float* p, const EffectMatrix& m) {
    float r[3];
    for (int c = 0; c < 3; ++c) r[c] = p[0] * m.m[c] + p[1] * m.m[4 + c] + p[2] * m.m[8 + c] + m.m[12 + c];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

float EffectVectorLength(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

int EffectVectorNormalise(float* v) {
    const float l = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (l == 1.0f) return 1;
    // Compares the squared length: a vector 0.003 long gives 0.000009 and is refused.
    if (std::fabs(l) < 1e-5f) return 0;
    const float inv = 1.0f / std::sqrt(l);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
    return 1;
}

void EffectQuaternionNormalise(float* q) {
    const float l = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (l == 1.0f || l == 0.0f || !std::isfinite(l)) return;
    const float inv = 1.0f / std::sqrt(l);
    for (int i = 0; i < 4; ++i) q[i] *= inv;
}

void EffectVectorCross(const float* a, const float* b, float* out) {
    const float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

void EffectQuaternionSlerp(float* out, const float* a, const float* b, float f) {
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float bb[4] = {b[0], b[1], b[2], b[3]};
    // q and -q are the same rotation; flipping one end makes the blend take the shorter arc.
    if (d < 0.0f) {
        for (float& v : bb) v = -v;
        d = -d;
    }
    float wa, wb;
    // Nearly equal inputs blend linearly, because sin(theta) would approach zero and a dot product
    // rounded above 1 would make acos return NaN.
    if (1.0f - d > 0.0001f) {
        const float theta = std::acos(d);
        const float s = std::sin(theta);
        wa = std::sin((1.0f - f) * theta) / s;
        wb = std::sin(f * theta) / s;
    } else {
        wa = 1.0f - f;
        wb = f;
    }
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * bb[i];
}

// Sets one component to +1 or -1 and solves another so that the dot product is zero: (3, 1, 2)
// gives (0, 1, -0.5) before normalising. When the divisor is zero, a coordinate axis is already
// perpendicular. Ties and the zero vector take the last branch.
void EffectVectorPerpendicular(float* out, float x, float y, float z) {
    auto s = [](float u) { return u > 0.0f ? 1.0f : -1.0f; };
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    float r[3] = {0, 0, 0};
    if (ax > ay && ax > az) {
        if (z != 0.0f) {
            r[1] = s(y);
            r[2] = -r[1] * y / z;
        } else {
            r[2] = -1.0f;
        }
    } else if (ay > ax && ay > az) {
        if (z != 0.0f) {
            r[0] = s(x);
            r[2] = -r[0] * x / z;
        } else {
            r[2] = -1.0f;
        }
    } else {
        if (y != 0.0f) {
            r[0] = s(x);
            r[1] = -r[0] * x / y;
        } else {
            r[1] = -1.0f;
        }
    }
    EffectVectorNormalise(r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}
