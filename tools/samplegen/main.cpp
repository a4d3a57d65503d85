// samplegen GAME_DIR: writes the sample world into a build's game folder.
#include <cstdio>

#include "tools/samplegen/sample.h"

// Runs the content writers one after another on a single SampleContext, which carries the game
// folder, the pack entries they add and the error count. Packs are written once, after the last
// writer, because several writers add to the same pack. The exit status is 2 for a wrong argument
// count, 1 if errors were counted and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplegen GAME_DIR\n");
        return 2;
    }
    samplegen::SampleContext ctx(argv[1]);
    samplegen::WriteBaseContent(ctx);
    samplegen::WriteImageContent(ctx);
    samplegen::WriteDatabaseContent(ctx);
    samplegen::WriteShopContent(ctx);
    samplegen::WriteTalkContent(ctx);
    samplegen::WriteShellContent(ctx);
    samplegen::WriteModelContent(ctx);
    samplegen::WriteRenderContent(ctx);
    samplegen::WriteCharacterContent(ctx);
    // Tones, movie and music go straight into Data/Media here, ahead of WritePacks, so a run that
    // ends with status 1 can still leave them on disk.
    samplegen::WriteMediaContent(ctx);
    samplegen::WriteServerContent(ctx);
    samplegen::WriteEffectContent(ctx);
    samplegen::WriteUiContent(ctx);
    samplegen::WriteBalloonContent(ctx);
    samplegen::WriteHudContent(ctx);
    samplegen::WriteStageContent(ctx);
    samplegen::WriteFrontEndContent(ctx);
    samplegen::WriteLevelContent(ctx);
    samplegen::WriteActorContent(ctx);
    samplegen::WriteFollowerContent(ctx);
    samplegen::WriteFrontEndDataContent(ctx);
    samplegen::WriteGameEffectContent(ctx);
    samplegen::WriteWeatherContent(ctx);
    samplegen::WriteInGameContent(ctx);
    samplegen::WriteInGameWindowContent(ctx);
    samplegen::WriteArenaContent(ctx);
    samplegen::WriteArenaServerContent(ctx);
    // Adds to "img001", which already holds the slide show pictures from WriteMediaContent.
    samplegen::WriteNetworkScreenContent(ctx);
    samplegen::WriteInventoryContent(ctx);
    samplegen::WriteOptionsScreenContent(ctx);
    samplegen::WriteDropModelContent(ctx);
    samplegen::WriteExchangeContent(ctx);
    samplegen::WriteArenaTalkContent(ctx);
    // Content areas add their call here, one line each.
    ctx.WritePacks();
    // Read after WritePacks, so the count also covers errors recorded while the packs are written.
    if (ctx.Errors() != 0) {
        std::fprintf(stderr, "samplegen: %d error(s)\n", ctx.Errors());
        return 1;
    }
    return 0;
}
