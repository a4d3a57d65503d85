// talk_transcript: loads a talk file and runs one label with scripted
// choices, printing what a player would see and every system call.
//
//   talk_transcript [--pack ptk001.dfo] [--seed N] [--answer CMD=VALUE]...
//                   [--utf8] FILE LABEL [CHOICE...]
//
// LABEL "#N" starts talk number N. Include files are read from the pack.
// Talk text is Big5; --utf8 converts the transcript for the terminal.
#include <platform/sys.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/data_pack.h"
#include "gamedata/data_pack_entry_source.h"
#include "tests/talk/big5_text.h"
#include "tests/talk/talk_recorder.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: talk_transcript [--pack FILE.dfo] [--seed N] [--answer CMD=VALUE]... [--utf8]"
                 " FILE LABEL [CHOICE...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string packPath;
    unsigned seed = 1;
    bool utf8 = false;
    std::vector<std::pair<std::string, int>> answers;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--pack") == 0 && i + 1 < argc) {
            packPath = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) {
            const std::string a = argv[++i];
            const size_t eq = a.find('=');
            if (eq == std::string::npos) return Usage();
            answers.emplace_back(a.substr(0, eq), std::atoi(a.c_str() + eq + 1));
        } else if (std::strcmp(argv[i], "--utf8") == 0) {
            utf8 = true;
        } else {
            return Usage();
        }
    }
    if (argc - i < 2) return Usage();
    const char* file = argv[i++];
    const std::string label = argv[i++];
    std::vector<int> choices;
    for (; i < argc; ++i) choices.push_back(std::atoi(argv[i]));

    DataPack pack;
    DataPackEntrySource packs;
    if (!packPath.empty()) {
        if (!pack.Open(packPath.c_str())) {
            std::fprintf(stderr, "talk_transcript: cannot open pack %s\n", packPath.c_str());
            return 1;
        }
        packs.SetPack(kPackPtk, &pack);
    }

    TalkRecorder doc;
    doc.SetPackSource(&packs);
    for (const auto& [command, value] : answers) doc.answers[command] = value;
    const int loaded = doc.Load(file);
    std::string report;
    for (const std::string& e : doc.errors) report += "load error: " + e + "\n";
    doc.RecordSystemCalls(true);
    plat::SRand(seed);
    report += RunScripted(&doc, label, choices);
    if (utf8) report = Big5ToUtf8(report);
    std::fputs(report.c_str(), stdout);
    return loaded ? 0 : 1;
}
