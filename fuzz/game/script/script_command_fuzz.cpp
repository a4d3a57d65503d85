// Feeds arbitrary commands to the script executor and its parser. The first
// byte picks the mode (3 is an invalid one) and the caller's value; the rest
// is the command text. Every view a handler receives is read in full, so one
// that points outside the command's buffers is caught.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_quiet_debug.h"
#include "game/script/script_command.h"
#include "game/script/script_executor.h"
#include "game/script/script_handlers.h"

namespace {

// Volatile, so the compiler must keep the sums written here and cannot drop the reads that produce
// them.
volatile uint32_t g_sink = 0;

// Reads each byte of the view, so a view reaching outside its buffer causes a real access there
// that a memory checker can report. The sum is unsigned and may wrap without harm.
void Touch(std::string_view text) {
    uint32_t sum = 0;
    for (char c : text) sum += static_cast<uint8_t>(c);
    g_sink = g_sink + sum;
}

// Reads every name and text it is given; conditions answer 1.
class TouchingHandlers : public ScriptHandlers {
  public:
    int32_t QueryMonster(std::string_view s) override { return Read(s); }
    int32_t NpcState(std::string_view s) override { return Read(s); }
    int32_t BlockWord(std::string_view s) override { return Read(s); }
    int32_t TouchesMarker(std::string_view s) override { return Read(s); }
    int32_t QueryItemGroup(std::string_view s) override { return Read(s); }
    int32_t EnableWord(std::string_view s) override { return Read(s); }
    void SetMonster(std::string_view s, int32_t) override { Read(s); }
    void SetNpcState(std::string_view s, int32_t) override { Read(s); }
    void ChangeNpcHp(std::string_view s, int32_t, int32_t) override { Read(s); }
    void SetBlock(std::string_view s, int32_t) override { Read(s); }
    void SetItemGroup(std::string_view s, int32_t) override { Read(s); }
    void SetEnable(std::string_view s, int32_t) override { Read(s); }
    void ChangeRegion(std::string_view s) override { Read(s); }
    void SetPlayerPosition(std::string_view s) override { Read(s); }
    void TeleportAllPlayers(std::string_view s) override { Read(s); }
    void TeleportTeamPlayers(std::string_view s) override { Read(s); }
    void PlayerGoTo(ScriptMove, std::string_view s) override { Read(s); }
    void ShowNpcWeapon(std::string_view s, int32_t) override { Read(s); }
    void ShowNpc(std::string_view s, int32_t) override { Read(s); }
    void SetNpcPosition(std::string_view s) override { Read(s); }
    // Takes two names, and both must be non-empty: Read traps on either.
    void NpcGoTo(ScriptMove, std::string_view a, std::string_view b) override {
        Read(a);
        Read(b);
    }
    void NpcAct(std::string_view s, int32_t) override { Read(s); }
    // Timer numbers run from 0 to 39 in the three timer handlers. The executor has to refuse
    // others before calling, as a number outside the range traps here.
    void StartTimer(int32_t n, int32_t, std::string_view s, int32_t, int32_t) override {
        if (n < 0 || n > 39) __builtin_trap();
        Touch(s);  // the label may be empty
    }
    void StopTimer(int32_t n) override {
        if (n < 0 || n > 39) __builtin_trap();
    }
    int32_t TimerSeconds(int32_t n) override {
        if (n < 0 || n > 39) __builtin_trap();
        return 1;
    }
    // Answers 1 like the other conditions, once the middle three arguments have passed the range
    // check shared with SetFlag.
    int32_t Flag(int32_t, int32_t a, int32_t b, int32_t c, int32_t) override {
        CheckFlag(a, b, c);
        return 1;
    }
    void SetFlag(int32_t, int32_t a, int32_t b, int32_t c, int32_t) override { CheckFlag(a, b, c); }
    void SpringTrap(std::string_view s) override { Read(s); }
    void SetObjectState(std::string_view s, int32_t) override { Read(s); }
    void PoseObject(std::string_view s, int32_t) override { Read(s); }
    void RequestTimedItem(std::string_view s) override { Read(s); }
    // The effect code must already be limited to 0 to 5 when it arrives.
    void SpawnMarkerEffect(std::string_view s, int32_t code) override {
        if (code < 0 || code > 5) __builtin_trap();
        Read(s);
    }
    // The number-only keywords: nothing to read.
    int32_t Attribute(int32_t, int32_t, int32_t) override { return 1; }
    int32_t ItemCount(int32_t, int32_t, int32_t) override { return 1; }
    int32_t Equipped(int32_t, int32_t, int32_t) override { return 1; }
    int32_t Money(int32_t) override { return 1; }
    int32_t RaceVar(int32_t) override { return 1; }
    int32_t ScriptGlobal(int32_t) override { return 1; }
    int32_t SceneId() override { return 1; }
    void ChangeAttribute(int32_t, int32_t, int32_t, int32_t) override {}
    void ChangeItem(int32_t, int32_t, int32_t, int32_t, int32_t) override {}
    void ChangeMoney(int32_t, int32_t, int32_t) override {}
    void ChangeRaceVar(int32_t, int32_t, int32_t) override {}
    void SetScriptGlobal(int32_t, int32_t) override {}
    void PlayerAct(int32_t) override {}
    void PlayMusic(int32_t, int32_t) override {}
    void StopMusic() override {}
    void PlaySound(int32_t, int32_t) override {}
    void StopSound(int32_t) override {}
    void PauseSound(int32_t) override {}
    void RunAuto(int32_t) override {}
    void SnapCameraBehind() override {}
    void StartRace() override {}
    void EndRace() override {}
    void OpenShop(int32_t) override {}
    void ShowFloatingNumber(int32_t) override {}
    void StartTalkDelay(int32_t) override {}
    void ShowNotice(int32_t) override {}

  private:
    // The common path for names: an empty one traps, others are read in full. The result of 1 lets
    // the condition handlers return it directly, while the void handlers ignore it.
    static int32_t Read(std::string_view s) {
        if (s.empty()) __builtin_trap();  // names are never empty
        Touch(s);
        return 1;
    }
    // The accepted ranges are 0 to 2, 0 to 5 and 0 to 4, ends included, so 2, 5, 4 passes and 3,
    // 0, 0 traps.
    static void CheckFlag(int32_t a, int32_t b, int32_t c) {
        if (a < 0 || a > 2 || b < 0 || b > 5 || c < 0 || c > 4) __builtin_trap();
    }
};

// Holds no data of its own, so sharing it between runs carries nothing from one input to the next.
TouchingHandlers g_handlers;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QuietDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no mode to pick, and size - 1 below would wrap around.
    if (size == 0) return 0;
    // The low two bits give the mode and the upper six, taken as signed, give the value from -32
    // to 31. A first byte of 0xF7 is -9 as int8_t, so it yields mode 3 and value -3.
    const int32_t mode = data[0] & 3;
    const int32_t value = static_cast<int8_t>(data[0]) >> 2;
    // The command as a C string: it ends at its first NUL, as callers pass it.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    ScriptCommand cmd;
    // The parser is first tried alone so that its output can be checked directly; the fields are
    // looked at only when it reports success.
    if (cmd.Parse(text.c_str()) == ScriptParseStatus::kOk) {
        // Command ids that parse run from 1 to 80; 0 or 81 would trap.
        if (cmd.id < 1 || cmd.id > 80) __builtin_trap();
        if (cmd.rest.size() > ScriptCommand::kMaxRest || cmd.given.size() > ScriptCommand::kMaxText) {
            __builtin_trap();
        }
        // The two forms of the remaining text must agree in length, though their characters may
        // differ.
        if (cmd.rest.size() != cmd.restAsGiven.size()) __builtin_trap();
        Touch(cmd.rest);
        Touch(cmd.restAsGiven);
        // Only the first tokenCount tokens are read; the slots after them are not checked.
        for (int i = 0; i < cmd.tokenCount; ++i) Touch(cmd.tokens[i]);
    }
    ScriptResult result;
    // Runs for refused text and for the invalid mode as well, so the executor must cope with both
    // by itself.
    ScriptExecutor(g_handlers, &result, mode, text.c_str(), value);
    // Whatever the command did, both result fields must still be zero afterwards.
    if (result.kind != 0 || result.extra != 0) __builtin_trap();
    return 0;
}
