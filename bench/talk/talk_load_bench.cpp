// Load time of a 1 MB talk file: talks with nested lists, conditions,
// scripts and system calls, as a large chapter would have. Reports the time
// per megabyte of talk text.
#include <benchmark/benchmark.h>

#include <string>

#include "talk/talk_document.h"

namespace {

// Appends whole talks until the target is reached, so the text ends on a closed tag and runs past
// targetBytes by less than one talk. The header comes first because the talks use its gold and
// asked variables and its hello string.
std::string MakeTalkFile(size_t targetBytes) {
    std::string text =
        "<define> int gold = 0 int asked = 0 speed = 1 fontcolor = (255, 255, 255); </define>\n"
        "<string hello>Good day to you, traveller.</string>\n";
    for (int n = 0; text.size() < targetBytes; ++n) {
        // The counter keeps the talk, quest and event names distinct: the first talk has T0,
        // QUEST_0 and ASK_0.
        const std::string id = std::to_string(n);
        text += "<TALK aname=T" + id + " if=\"gold >= 0 && sys(q QUEST_" + id +
                ") == 0\">\n"
                "  <LI speaker=Elder>##hello</LI>\n"
                "  <RL><LI speaker=Elder>The river is high this year.</LI>"
                "<LI speaker=Elder if=\"asked > 2\">You again?</LI></RL>\n"
                "  <LI speaker=Elder event=ASK_" +
                id +
                " script=\"asked = asked + 1\">Will you help?\n"
                "    <OL>\n"
                "      <LI script=\"gold = gold + sys(q MONEY) * 2 sys(s ATTR_105_+10)\">Yes.<LI "
                "speaker=Elder>Thank you.</LI></LI>\n"
                "      <LI func=back>Say that again.</LI>\n"
                "      <LI>No.<LI speaker=Elder func=end>Another time, then.</LI></LI>\n"
                "    </OL>\n"
                "  </LI>\n"
                "</TALK>\n";
    }
    return text;
}

void BM_LoadTalkFile(benchmark::State& state) {
    // Built once outside the loop, so the time of generating the text is not measured.
    const std::string text = MakeTalkFile(1u << 20);
    // One document takes every load, so iterations after the first also pay for whatever LoadText
    // does with the earlier contents.
    TalkDocument doc;
    doc.SetErrorEcho(false);
    for (auto _ : state) {
        const int ok = doc.LoadText("bench.tlk", text.data(), text.size());
        if (!ok) state.SkipWithError("the generated talk file did not load cleanly");
        benchmark::DoNotOptimize(doc.childCount);
    }
    // Taken from the real text size, not the 1 MB target, so the overshoot does not skew the
    // figure. Ten iterations of 1 MB in 2 s make a rate of 5 MB per second, which kInvert turns
    // into 0.2 s per MB.
    const double megabytes = static_cast<double>(text.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["talks"] = doc.childCount;
    // Seconds per megabyte, averaged over the iterations.
    state.counters["s_per_MB"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * megabytes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadTalkFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
