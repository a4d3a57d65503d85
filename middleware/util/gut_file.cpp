/*
 * Wraps a C stdio stream and writes values in one of two layouts chosen by the mode bits. In text
 * mode numbers are printed and strings go out bare; in binary mode numbers take four bytes, low
 * byte first, and strings follow a four-byte length. A failed open leaves stream_ null, which the
 * reading and writing methods check before use.
 */
#include "middleware/util/gut_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "middleware/util/gut_log.h"

GUtCreateFile::GUtCreateFile(const char* name, uint32_t mode) : name_(name), mode_(mode) {
    // The longest mode, "a+b", fills these four bytes with its terminator.
    char how[4] = {};
    // The mode values nest: 28 contains 12, which contains 4. Append must therefore be tested
    // first and against its whole mask; otherwise an append request would also match read-write
    // and "w+" would empty the file.
    if ((mode & GUT_FILE_APPEND) == GUT_FILE_APPEND) {
        std::strcpy(how, "a+");
    } else if ((mode & GUT_FILE_READWRITE) == GUT_FILE_READWRITE) {
        std::strcpy(how, "w+");
    } else {
        std::strcpy(how, "r");
        mode_ |= GUT_FILE_READ;
    }
    if (mode & GUT_FILE_BINARY) std::strcat(how, "b");
    if (!name_.IsEmpty()) stream_ = std::fopen(name_.CStr(), how);
}

GUtCreateFile::~GUtCreateFile() {
    Close();
}

void GUtCreateFile::Close() {
    if (!stream_) return;
    if (closeOnDestruction_) {
        std::fclose(stream_);
        stream_ = nullptr;
    } else {
        // With closing turned off the stream stays open, even when the destructor calls this, so
        // the FILE outlives the wrapper.
        std::fflush(stream_);
    }
}

void GUtCreateFile::Flush() {
    if (stream_) std::fflush(stream_);
}

long GUtCreateFile::GetSize() const {
    if (!stream_) return -1;
    std::error_code ec;
    // The error_code overload reports a missing file through ec instead of throwing.
    const auto size = std::filesystem::file_size(name_.CStr(), ec);
    if (ec) {
        GUtGlobalTrace().TraceText("Get filesize error\n");
        return -1;
    }
    return static_cast<long>(size);
}

size_t GUtCreateFile::Read(void* buffer, size_t count) {
    return stream_ ? std::fread(buffer, 1, count, stream_) : 0;
}

size_t GUtCreateFile::Write(const void* buffer, size_t count) {
    return stream_ && count ? std::fwrite(buffer, 1, count, stream_) : 0;
}

void GUtCreateFile::WriteChar(char c) {
    if (stream_) std::fputc(static_cast<unsigned char>(c), stream_);
}

void GUtCreateFile::WriteCounted(const char* bytes, int count) {
    if (!stream_) return;
    if (Binary()) {
        const uint32_t n = static_cast<uint32_t>(count);
        // Shifting fixes the byte order whatever the host uses: a length of 300 (0x12C) is written
        // as 2C 01 00 00.
        const unsigned char raw[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                      static_cast<unsigned char>(n >> 16),
                                      static_cast<unsigned char>(n >> 24)};
        Write(raw, 4);
    }
    Write(bytes, static_cast<size_t>(count));
}

void GUtCreateFile::WriteText(const char* text) {
    if (!text) return;
    WriteCounted(text, static_cast<int>(std::strlen(text)));
}

void GUtCreateFile::WriteString(const GUtString& s) {
    WriteCounted(s.CStr(), s.Length());
}

void GUtCreateFile::WriteInt(int32_t v) {
    if (!stream_) return;
    if (Binary()) {
        const uint32_t u = static_cast<uint32_t>(v);
        const unsigned char raw[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                      static_cast<unsigned char>(u >> 16),
                                      static_cast<unsigned char>(u >> 24)};
        Write(raw, 4);
    } else {
        std::fprintf(stream_, "%d", v);
    }
}

void GUtCreateFile::WriteUInt(uint32_t v) {
    if (!stream_) return;
    if (Binary()) {
        WriteInt(static_cast<int32_t>(v));
    } else {
        std::fprintf(stream_, "%u", v);
    }
}

void GUtCreateFile::WriteFloat(float v) {
    if (!stream_) return;
    if (Binary()) {
        uint32_t u;
        // Copies the bit pattern rather than converting the value: 1.0f becomes 0x3F800000 and is
        // written as 00 00 80 3F.
        std::memcpy(&u, &v, 4);
        WriteInt(static_cast<int32_t>(u));
    } else {
        std::fprintf(stream_, "%f", static_cast<double>(v));
    }
}

int GUtDeleteFile(const char* name, int quiet) {
    if (name && std::remove(name) == 0) return 1;
    // The code is saved before tracing, since the trace calls may change errno. A null name never
    // reaches remove, so it gets EINVAL instead.
    const int code = name ? errno : EINVAL;
    if (!quiet) {
        GUtGlobalTrace()
            .TraceText("GUtCreateFile:: Error, error code: ")
            .TraceInt(code)
            .TraceText(" error msg: ")
            .TraceText(std::strerror(code))
            .TraceText("\n");
    }
    return 0;
}
