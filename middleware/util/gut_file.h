// File wrapper behind the log, and the delete helper. Errors go to the global
// debug trace; a file that failed to open swallows writes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "middleware/util/gut_string.h"

// Open-mode bits; read-write and append include the bits below them.
enum GUtFileMode : uint32_t {
    GUT_FILE_TEXT = 1,
    GUT_FILE_BINARY = 2,
    GUT_FILE_READ = 4,
    GUT_FILE_READWRITE = 12,
    GUT_FILE_APPEND = 28,
};

class GUtCreateFile {
  public:
    GUtCreateFile(const char* name, uint32_t mode);
    virtual ~GUtCreateFile();
    GUtCreateFile(const GUtCreateFile&) = delete;
    GUtCreateFile& operator=(const GUtCreateFile&) = delete;

    virtual size_t Read(void* buffer, size_t count);
    virtual size_t Write(const void* buffer, size_t count);

    void Close();
    void Flush();
    // Size of the named file on disk (only what has been flushed); -1 on failure.
    long GetSize() const;
    bool IsOpen() const { return stream_ != nullptr; }
    const GUtString& Name() const { return name_; }
    void SetCloseOnDestruction(bool close) { closeOnDestruction_ = close; }

    void WriteChar(char c);
    void WriteText(const char* text);
    void WriteString(const GUtString& s);
    void WriteInt(int32_t v);
    void WriteUInt(uint32_t v);
    void WriteFloat(float v);

  private:
    bool Binary() const { return (mode_ & GUT_FILE_BINARY) != 0; }
    void WriteCounted(const char* bytes, int count);

    GUtString name_;
    FILE* stream_ = nullptr;
    bool closeOnDestruction_ = true;
    uint32_t mode_;
};

// Deletes a file; 1 on success. Unless quiet, a failure is traced with the
// system's code and text.
int GUtDeleteFile(const char* name, int quiet);
