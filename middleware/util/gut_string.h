// The middleware's own heap string: 8-bit characters (Big5 text kept as bytes),
// capacity in steps of 16 bytes that never shrinks.
#pragma once

#include <cstddef>
#include <cstdint>

class GUtString {
  public:
    GUtString();
    GUtString(const char* text);  // NOLINT: texts convert implicitly, as everywhere in the middleware
    GUtString(const char* text, int minCapacity);
    explicit GUtString(char c);
    GUtString(const GUtString& other);
    GUtString(GUtString&& other) noexcept;
    GUtString& operator=(const GUtString& other);
    GUtString& operator=(GUtString&& other) noexcept;
    GUtString& operator=(const char* text);
    virtual ~GUtString();

    void Assign(const GUtString& other);
    void AssignText(const char* text);
    void AssignBytes(const char* bytes, int count);

    // Grows the buffer so it holds n characters and the zero. keep != 0 keeps
    // the text when it is shorter than n. A failed allocation is reported and
    // ends the program: every caller assumes the buffer exists afterwards.
    void _AllocMemory(int n, int keep);

    void Append(const GUtString& other);
    void AppendText(const char* text);
    void AppendChar(char c);
    GUtString Concat(const GUtString& other) const;
    GUtString PlusChar(char c) const;

    // Copies the characters and a zero into dest, cut to destSize - 1 characters.
    void CopyOut(char* dest, size_t destSize) const;
    void Clear() {
        length_ = 0;
        if (buffer_) buffer_[0] = 0;
    }

    // The byte at index as a signed character; 0 outside 0..length-1.
    signed char GetAt(int index) const;

    bool Equals(const GUtString& other) const;
    bool EqualsText(const char* text) const;
    bool Less(const GUtString& other) const;

    int ToInt() const;
    float ToFloat() const;
    void ToUpper();
    GUtString UpperCopy() const;
    void Reverse();

    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    const char* CStr() const { return buffer_ ? buffer_ : ""; }

    bool operator==(const GUtString& o) const { return Equals(o); }
    bool operator<(const GUtString& o) const { return Less(o); }

  private:
    int capacity_ = 0;
    int length_ = 0;
    char* buffer_ = nullptr;
};
