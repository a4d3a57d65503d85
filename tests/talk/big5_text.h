// Big5 game text as UTF-8, for transcripts a reader can check by eye.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <string>

inline std::string Big5ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "BIG5");
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out.push_back('?');  // a byte that is no Big5
            ++src;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}
