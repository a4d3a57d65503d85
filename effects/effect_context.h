// Program-wide state of the effect library, set by the effect manager: the
// scene its objects make their nodes in, the scene copies move into, the
// clock, the camera, the unique-name counter and where effect files are read.
// All of it lives on the game thread.
#pragma once

#include <cstdint>

#include "effects/effect_math.h"

class PackEntrySource;

// The effect scene graph and the two node-group values of the mesh upload
// (the group effect nodes are made in, the group selected again afterwards).
void SetEffectContext(uint32_t engineHandle, uint32_t sceneGraph, int groupA, int groupB);
uint32_t EffectSceneGraph();
int EffectGroupA();
int EffectGroupB();
void SetEffectCloneScene(uint32_t sceneGraph);
uint32_t EffectCloneScene();

// A null matrix changes nothing.
void SetEffectCamera(const EffectMatrix* m);
void UpdateEffectCameraAxes(const EffectMatrix& m);
const EffectMatrix& EffectCameraMatrix();
const EffectMatrix& EffectCameraInverse();
// Vectors 0..3 of the camera state; (0, 0, 0) for any other index.
const float* GetEffectCameraVector(int index);

void AdvanceEffectClock(float step);
float EffectFrameTime();
float EffectClockSum();

int EffectUniqueNameCounter();
void SetEffectUniqueNameCounter(int value);
void IncrementEffectUniqueNameCounter();

// Where effect files come from: the game world's packs (index 8 is effects).
void SetEffectFileSource(PackEntrySource* source);
PackEntrySource* EffectFileSource();

// Resets every value above (tests and a world shutdown).
void ResetEffectContext();
