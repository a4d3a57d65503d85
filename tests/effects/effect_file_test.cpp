// ".ef" files: the empty file, every kind round-tripping byte for byte,
// link lookups and update order, and broken files refused cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

#include "effects/effect_audio.h"
#include "effects/effect_model.h"
#include "effects/effect_particle.h"
#include "effects/effect_shapes.h"
#include "tests/effects/effect_fixture.h"

namespace {

std::vector<uint8_t> Header(int32_t count) {
    EffectWriter w;
    w.Bytes("ZebEF V1.00", 11);
    w.I32(count);
    return w.bytes;
}

// One object of every kind with values that differ from the defaults.
std::vector<uint8_t> EveryKind() {
    EffectContext context;
    Effect e(context);
    for (int kind = kEffectAudio; kind <= kEffectSphere; ++kind) {
        auto o = MakeEffectObject(kind, &e, true);
        EffectObject* p = o.get();
        char name[16];
        std::snprintf(name, sizeof name, "obj%d", kind);
        p->SetName(name);
        p->data->anchorMode = 1;
        p->data->trackType = kind % 2;
        p->data->localPosition = 1;
        p->data->link1Name = "ROOT";
        p->data->link2Name = kind == kEffectBox ? "obj3" : "";
        std::strcpy(p->data->material.texture, "fx_ring.tga");
        p->data->material.uvSpeed[0] = 0.5f;
        p->data->material.blendMode = 4;
        p->data->material.blendSource = 4;
        p->data->material.blendDestination = 9;
        p->data->material.options[4] = 7;
        p->data->extraBytes = {1, 2, 3};
        EffectKeyframe a = Key(p, 0.0f, 1, 2, 3), b = Key(p, 1.5f, 4, 5, 6);
        b.rotation[0] = 1;
        b.rotation[3] = 0;
        b.hidden = 1;
        p->InsertKey(a);
        p->InsertKey(b);
        switch (kind) {
            case kEffectAudio:
                static_cast<EffectAudio*>(p)->SetSoundName("whoosh.wav"),
                    static_cast<EffectAudio*>(p)->playMode = 2;
                break;
            case kEffectBox:
                static_cast<EffectBox*>(p)->depth = 3;
                break;
            case kEffectBillboard:
                static_cast<EffectBillboard*>(p)->width = 4;
                break;
            case kEffectCylinder:
                static_cast<EffectCylinder*>(p)->endAngle = 180;
                break;
            case kEffectDrag: {
                auto* d = static_cast<EffectDrag*>(p);
                d->trailLength = 0.5f;
                std::strcpy(d->link1, "obj3");
                std::strcpy(d->link2, "obj4");
                break;
            }
            case kEffectDonut:
                static_cast<EffectDonut*>(p)->tubeEnd = 90;
                break;
            case kEffectModel:
                static_cast<EffectModel*>(p)->SetModelName("Model\\fx_blade.lb3");
                break;
            case kEffectParticle: {
                auto* q = static_cast<EffectParticle*>(p);
                q->capacity = 30;
                q->spin = 1;
                q->turnJitter[2] = 0.7f;
                std::strcpy(q->emitterName, "obj3");
                std::strcpy(q->targetName, "obj12");
                break;
            }
            case kEffectSphere:
                static_cast<EffectSphere*>(p)->latitudeStart = 0;
                break;
            default:
                break;
        }
        e.AddObject(std::move(o));
    }
    return e.Save();
}

std::vector<uint8_t> ReadSeed(const char* name) {
    std::ifstream in(std::string(VH_EFFECT_SEEDS) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::atomic<int> g_allowanceLines{0};
void CountAllowanceLines(const char* text) {
    if (std::strstr(text, "fit the loading allowance") != nullptr) ++g_allowanceLines;
}

class EffectFileTest : public EffectFixture {};

}  // namespace

TEST_F(EffectFileTest, AnEmptyFileLoadsWithTheRangeZeroToZero) {
    const std::vector<uint8_t> bytes = Header(0);
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "empty.ef"), 1);
    EXPECT_EQ(e.ObjectCount(), 0);
    EXPECT_EQ(e.startTime, 0.0f);
    EXPECT_EQ(e.endTime, 0.0f);
    EXPECT_EQ(e.Save(), bytes);
    const std::vector<uint8_t> negative = Header(-5);
    EXPECT_EQ(e.LoadFromMemory(negative.data(), negative.size(), "negative.ef"), 1);
    EXPECT_EQ(e.ObjectCount(), 0);
}

TEST_F(EffectFileTest, EveryKindRoundTripsByteForByte) {
    const std::vector<uint8_t> bytes = EveryKind();
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "every.ef"), 1) << e.LastError();
    ASSERT_EQ(e.ObjectCount(), 11);
    EXPECT_EQ(e.Save(), bytes);
    EXPECT_FLOAT_EQ(e.endTime, 1.5f);
    // Particles come last.
    EXPECT_EQ(e.Object(10)->kind, kEffectParticle);
    // Rotations are normalised as they are read.
    const EffectKeyframe& k = *e.Object(0)->data->keys[1];
    EXPECT_FLOAT_EQ(k.rotation[0], 1.0f);
}

TEST_F(EffectFileTest, BrokenFilesFailCleanlyWithTheirOffset) {
    const std::vector<uint8_t> good = EveryKind();
    Effect e(context_);
    // Every cut short of the whole file fails and leaves no objects.
    for (size_t cut :
         {size_t(0), size_t(10), size_t(14), size_t(15), size_t(40), good.size() / 2, good.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(e.LoadFromMemory(good.data(), cut, "cut.ef"), 0);
        EXPECT_EQ(e.ObjectCount(), 0);
        EXPECT_NE(e.LastError().find("cut.ef"), std::string::npos);
    }
    std::vector<uint8_t> version = good;
    version[10] = '1';
    EXPECT_EQ(e.LoadFromMemory(version.data(), version.size(), "v.ef"), 0);
    EXPECT_NE(e.LastError().find("magic"), std::string::npos);

    // A lying object count, a lying key count, a string longer than the file.
    std::vector<uint8_t> count = Header(0x7FFFFFFF);
    EXPECT_EQ(e.LoadFromMemory(count.data(), count.size(), "count.ef"), 0);

    Effect one(context_);
    auto box = MakeEffectObject(kEffectBox, &one, true);
    box->SetName("B");
    one.AddObject(std::move(box));
    std::vector<uint8_t> bytes = one.Save();
    // Base record: kind 16, name string "B" (4+1), four words, two empty
    // links, the material (4+0 + 4 + 12 + 36 + 8 + 5 + 8 + 8 + 12), then the key count.
    const size_t keyCountAt = 15 + 16 + 5 + 16 + 8 + 97;
    ASSERT_EQ(bytes[keyCountAt], 0);
    std::vector<uint8_t> keys = bytes;
    keys[keyCountAt] = keys[keyCountAt + 1] = keys[keyCountAt + 2] = keys[keyCountAt + 3] = 0xFF;
    EXPECT_EQ(e.LoadFromMemory(keys.data(), keys.size(), "keys.ef"), 0);
    EXPECT_NE(e.LastError().find("key count"), std::string::npos);
    std::vector<uint8_t> name = bytes;
    name[15 + 16 + 3] = 0x7F;
    EXPECT_EQ(e.LoadFromMemory(name.data(), name.size(), "name.ef"), 0);
}

TEST_F(EffectFileTest, NamesLongerThanTheirFieldsAreCut) {
    Effect src(context_);
    auto model = std::make_unique<EffectModel>(&src, true);
    const std::string longModel(200, 'm');
    // Written by hand: the writer would never store names this long.
    EffectWriter w;
    w.Bytes("ZebEF V1.00", 11);
    w.I32(2);
    char kind[16] = "MODEL";
    w.Bytes(kind, 16);
    w.String("a_very_long_object_name");
    w.Zeros(16);
    w.String(std::string(300, 'L').c_str());
    w.String("");
    EffectMaterial m;
    std::strcpy(m.texture, "t");
    m.Save(w);
    w.U32(0);
    w.U32(0);
    w.String(longModel.c_str());
    char audio[16] = "AUDIO";
    w.Bytes(audio, 16);
    w.String("snd");
    w.Zeros(16);
    w.String("");
    w.String("");
    EffectMaterial().Save(w);
    w.U32(0);
    w.U32(0);
    w.String("a_sound_file_name_that_is_long.wav");
    w.U32(0);
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(w.bytes.data(), w.bytes.size(), "long.ef"), 1) << e.LastError();
    EffectObject* loadedModel = e.FindObject("a_very_long_obj");
    ASSERT_NE(loadedModel, nullptr);
    EXPECT_EQ(std::strlen(static_cast<EffectModel*>(loadedModel)->modelName), 131u);
    EXPECT_EQ(loadedModel->data->link1Name.size(), 127u);
    auto* a = static_cast<EffectAudio*>(e.FindObject("snd"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->soundName, "a_sound_file_na");
}

TEST_F(EffectFileTest, AnUnknownKindFailsTheWholeLoadAndKeepsTheRangeOfWhatCameBefore) {
    for (const char* bad : {"TRAPE", "audio"}) {
        Effect src(context_);
        auto box = MakeEffectObject(kEffectBox, &src, true);
        box->InsertKey(Key(box.get(), 0.0f));
        box->InsertKey(Key(box.get(), 3.0f));
        src.AddObject(std::move(box));
        std::vector<uint8_t> bytes = src.Save();
        bytes[11] = 2;
        char kind[16] = {};
        std::strcpy(kind, bad);
        bytes.insert(bytes.end(), kind, kind + 16);
        Effect e(context_);
        EXPECT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "bad.ef"), 0);
        EXPECT_EQ(e.ObjectCount(), 0);
        EXPECT_FLOAT_EQ(e.endTime, 3.0f);
    }
    EXPECT_EQ(EffectKindFromName("TRAPE"), 13);
    EXPECT_EQ(EffectKindFromName("audio"), 0);
}

TEST_F(EffectFileTest, LinksFollowTheirTargetsInUpdateOrderAndCyclesAreRefused) {
    Effect e(context_);
    auto make = [&](const char* name, const char* link) {
        auto o = MakeEffectObject(kEffectPath, &e, true);
        o->SetName(name);
        o->data->link1Name = link;
        o->data->link2Name = link;
        o->InsertKey(Key(o.get(), 0.0f));
        o->InsertKey(Key(o.get(), 1.0f));
        e.AddObject(std::move(o));
    };
    make("C", "B");
    make("B", "A");
    make("A", "C");  // closes a cycle: refused for the one that resolves last
    make("Self", "Self");
    e.Restart();
    EffectObject* a = e.FindObject("A");
    EffectObject* b = e.FindObject("B");
    EffectObject* c = e.FindObject("C");
    EffectObject* self = e.FindObject("Self");
    EXPECT_EQ(c->linkObject1, b);
    EXPECT_EQ(b->linkObject1, a);
    EXPECT_EQ(a->linkObject1, nullptr);
    EXPECT_EQ(self->linkObject1, nullptr);
    // Linking to its own name finds the placement, not itself.
    EXPECT_EQ(self->linkMatrix1, &e.placement);
    e.SortUpdateOrder();
    EXPECT_EQ(e.Object(0), a);
    EXPECT_EQ(e.Object(1), b);
    EXPECT_EQ(e.Object(2), c);
}

TEST_F(EffectFileTest, CopiesShareKeysAndMaterialAndOutliveNothing) {
    const std::vector<uint8_t> bytes = EveryKind();
    auto tpl = std::make_unique<Effect>(context_);
    ASSERT_EQ(tpl->LoadFromMemory(bytes.data(), bytes.size(), "every.ef"), 1);
    Effect copy(context_);
    ASSERT_EQ(tpl->CopyTo(&copy), 1);
    ASSERT_EQ(copy.ObjectCount(), 11);
    for (int i = 0; i < copy.ObjectCount(); ++i) {
        EXPECT_EQ(copy.Object(i)->data, tpl->Object(i)->data);
        EXPECT_EQ(copy.Object(i)->data->refCount, 2);
        if (copy.Object(i)->node != 0) {
            EXPECT_NE(copy.Object(i)->node, tpl->Object(i)->node);
            EXPECT_EQ(Node(copy.Object(i)->node)->visible, 0);
        }
    }
    {
        Effect second(context_);
        tpl->CopyTo(&second);
        second.Evaluate(0.5f);
    }
    EXPECT_EQ(tpl->Object(0)->data->refCount, 2);
    copy.Evaluate(0.7f);
    copy.UpdateVisibility();
    tpl.reset();
    // The copy keeps the shared data alive.
    EXPECT_EQ(copy.Object(0)->data->refCount, 1);
    copy.Evaluate(0.8f);
    EXPECT_EQ(copy.Object(0)->data->keys.size(), 2u);
}

TEST_F(EffectFileTest, ARibbonLoadedFromAFileIsPreparedAndDrawsBetweenItsLinks) {
    Effect src(context_);
    auto mk = [&](int kind, const char* name, float x0, float x1) {
        auto o = MakeEffectObject(kind, &src, true);
        o->SetName(name);
        o->InsertKey(Key(o.get(), 0.0f, x0, 0, 0));
        o->InsertKey(Key(o.get(), 1.0f, x1, 0, 0));
        EffectObject* p = o.get();
        src.AddObject(std::move(o));
        return p;
    };
    mk(kEffectBox, "tipA", 0, 10);
    mk(kEffectBox, "tipB", 0, 10);
    src.Object(1)->data->keys[0]->position[1] = 2;
    src.Object(1)->data->keys[1]->position[1] = 2;
    auto* drag = static_cast<EffectDrag*>(mk(kEffectDrag, "trail", 0, 0));
    std::strcpy(drag->link1, "tipA");
    std::strcpy(drag->link2, "tipB");
    const std::vector<uint8_t> bytes = src.Save();
    context_.AdvanceClock(0.1f);
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "trail.ef"), 1);
    auto* loaded = static_cast<EffectDrag*>(e.FindObject("trail"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Prepared());
    EXPECT_GE(loaded->PathA()->data->keys.size(), 20u);
    EXPECT_EQ(loaded->SetTime(0.5f), 1);
    // The newest end of the ribbon sits at the links' positions at 0.5 s.
    const EffectMesh& m = loaded->data->mesh;
    EXPECT_NEAR(m.Position(0)[0], 5.0f, 1e-3f);
    EXPECT_NEAR(m.Position(3)[1], 2.0f, 1e-3f);
    EXPECT_NEAR(m.Position(4 * 19 + 1)[0], 3.0f, 1e-3f);
    // Sampling left the effect's own clock alone: only the restart's
    // evaluations count, not one per sample.
    EXPECT_LT(e.elapsedTime, 0.5f);
    // The sampled keys were sorted and made into segments once per path (the
    // other rebuild is the empty path's, when its links were not yet found).
    EXPECT_LE(loaded->PathA()->Track()->rebuildCount, 2u);
    EXPECT_LE(loaded->PathB()->Track()->rebuildCount, 2u);
}

// Files of long ribbons that once held the loading thread for minutes (the
// effect fuzz target's seeds): each loads within the sampling allowance, each
// ribbon it prepares took its 4096 keys in one rebuild, and the rest are
// refused rather than sampled.
TEST_F(EffectFileTest, LongRibbonFilesLoadWithinTheSamplingAllowance) {
    for (const char* name : {"ribbons_many.ef", "ribbons_spline.ef", "ribbons_crowd.ef"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(VH_EFFECT_SEEDS) + "/" + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 7000u);
        Effect e(context_);
        ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), name), 1);
        // The allowance, plus the few whole evaluations of the load itself.
        EXPECT_LE(e.objectUpdates, Effect::kLoadWork + 4u * static_cast<uint64_t>(e.ObjectCount()));
        int prepared = 0, refused = 0;
        for (int i = 0; i < e.ObjectCount(); ++i) {
            if (e.Object(i)->kind != kEffectDrag) continue;
            const auto* d = static_cast<EffectDrag*>(e.Object(i));
            if (!d->Prepared()) {
                ++refused;
                continue;
            }
            ++prepared;
            EXPECT_EQ(d->PathA()->data->keys.size(), static_cast<size_t>(EffectDrag::kMaxSamples));
            EXPECT_LE(d->PathA()->Track()->rebuildCount, 2u);
        }
        EXPECT_GT(prepared, 0);
        EXPECT_GT(refused, 0);
        e.Evaluate(10.0f);
    }
}

// The seeds that once froze loading: a ribbon sampled over 4096 steps beside
// four particle objects of 2000 particles (3 KB), and a chain of 1024 boxes,
// each linked to the one before it. The loader's own counters show the work:
// particles stepped stay within the allowance (the ribbon is refused, not
// sampled), and lookups, link walks and ordering grow with the object count,
// not with its square.
TEST_F(EffectFileTest, ReproducerFilesLoadWithWorkBoundedByTheAllowanceAndTheObjectCount) {
    {
        const std::vector<uint8_t> bytes = ReadSeed("ribbon_particles.ef");
        ASSERT_GT(bytes.size(), 3000u);
        Effect e(context_);
        ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "ribbon_particles.ef"), 1);
        EXPECT_EQ(e.ObjectCount(), 7);
        EXPECT_LE(e.particleSteps, Effect::kLoadWork);
        EXPECT_FALSE(static_cast<EffectDrag*>(e.FindObject("r"))->Prepared());
    }
    const std::vector<uint8_t> seed = ReadSeed("boxes_chain.ef");
    Effect chain(context_);
    ASSERT_EQ(chain.LoadFromMemory(seed.data(), seed.size(), "boxes_chain.ef"), 1);
    ASSERT_EQ(chain.ObjectCount(), 1024);
    // A chain four times as long, made from the seed's objects.
    Effect longer(context_);
    for (int i = 0; i < 4096; ++i) {
        auto o = MakeEffectObject(kEffectBox, &longer, true);
        char name[16], link[16];
        std::snprintf(name, sizeof name, "b%d", i);
        std::snprintf(link, sizeof link, "b%d", i - 1);
        o->SetName(name);
        o->data->link1Name = i > 0 ? link : "";
        longer.AddObject(std::move(o));
    }
    const std::vector<uint8_t> bytes = longer.Save();
    Effect e(context_);
    ASSERT_EQ(e.LoadFromMemory(bytes.data(), bytes.size(), "chain.ef"), 1);
    ASSERT_EQ(e.ObjectCount(), 4096);
    for (const Effect* loaded : {&chain, &e}) {
        const uint64_t n = static_cast<uint64_t>(loaded->ObjectCount());
        EXPECT_LE(loaded->lookupSteps, 24 * n);
        EXPECT_LE(loaded->objectUpdates, 4 * n);
    }
    // Links still resolve and order the chain: each box after the one it follows.
    for (int i = 1; i < 4096; ++i) ASSERT_EQ(e.Object(i)->linkObject1, e.Object(i - 1)) << i;
    EXPECT_STREQ(e.Object(4095)->Name(), "b4095");
}

// A file that needs more than the allowance keeps the objects that fit, in
// file order, and says so in one line; a key count too large to fit stops
// the load before the keys are read.
TEST_F(EffectFileTest, AFileOverTheAllowanceLoadsWhatFitsAndSaysSoOnce) {
    Effect src(context_);
    for (int i = 0; i < 400; ++i) {
        auto o = MakeEffectObject(kEffectParticle, &src, true);
        static_cast<EffectParticle*>(o.get())->capacity = EffectParticle::kMaxCapacity;
        o->InsertKey(Key(o.get(), 0.0f));
        o->InsertKey(Key(o.get(), 1.0f));
        src.AddObject(std::move(o));
    }
    const std::vector<uint8_t> many = src.Save();

    Effect boxes(context_);
    auto box = MakeEffectObject(kEffectBox, &boxes, true);
    box->SetName("first");
    boxes.AddObject(std::move(box));
    // A second box whose key count claims the whole allowance and more.
    auto second = MakeEffectObject(kEffectBox, &boxes, true);
    for (int k = 0; k < 2; ++k) second->InsertKey(Key(second.get(), static_cast<float>(k)));
    boxes.AddObject(std::move(second));
    std::vector<uint8_t> keys = boxes.Save();
    const size_t keyCountAt = keys.size() - 12 - 4 - 2 * EffectKeyframe::kRecordSize - 4;
    const uint32_t huge = static_cast<uint32_t>(Effect::kLoadWork / Effect::kKeyCost + 1);
    // The count is checked against the bytes first: the file must hold them.
    keys.resize(keys.size() + (huge - 2) * EffectKeyframe::kRecordSize, 0);
    for (int b = 0; b < 4; ++b) keys[keyCountAt + b] = static_cast<uint8_t>(huge >> (8 * b));

    g_allowanceLines = 0;
    plat::SetDebugOutputSink(CountAllowanceLines);
    Effect a(context_), b(context_);
    const int loadedMany = a.LoadFromMemory(many.data(), many.size(), "many.ef");
    const int linesAfterOne = g_allowanceLines;
    const int loadedKeys = b.LoadFromMemory(keys.data(), keys.size(), "keys.ef");
    plat::SetDebugOutputSink(nullptr);
    ASSERT_EQ(loadedMany, 1);
    EXPECT_GT(a.ObjectCount(), 0);
    EXPECT_LT(a.ObjectCount(), 400);
    EXPECT_EQ(a.Object(0)->kind, kEffectParticle);
    EXPECT_EQ(linesAfterOne, 1);
    ASSERT_EQ(loadedKeys, 1);
    ASSERT_EQ(b.ObjectCount(), 1);
    EXPECT_STREQ(b.Object(0)->Name(), "first");
    EXPECT_EQ(g_allowanceLines, 2);
}
