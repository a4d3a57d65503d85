// The versus arena's talk file, which the arena's level file names on its
// SCRIPT line. Its one talk belongs to the start pad: walking onto the pad
// starts the race, but only once the game mode has released "nostartblock"
// (it holds the block while too few players are in). Plain ASCII, which the
// talk reader takes as it stands.
#include <string>

#include "tools/samplegen/arena_levels.h"
#include "tools/samplegen/sample.h"

namespace samplegen {

void WriteArenaTalkContent(SampleContext& ctx) {
    // The race starts once: STARTRACE itself refuses while a race runs or
    // after the server's global 0 says one has begun.
    const std::string talk = std::string(
                                 "<!-- versus arena: the start pad -->\r\n"
                                 "<TALK aname=") +
                             kArenaStartPad +
                             ">\r\n"
                             "  <LI if=\"sys(q BLOCK_nostartblock) == 0\" event=STARTRACE func=end></LI>\r\n"
                             "</TALK>\r\n";
    ctx.WriteText(kArenaTalkFile, talk);
}

}  // namespace samplegen
