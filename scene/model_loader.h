// Building a node's parts and Materials from a model file already read.
#pragma once

#include <cstdint>
#include <vector>

class DataPack;
class SceneNode;
struct ModelFile;

// The number ParseFileName gives the extension of `path`.
int AssetKindOf(const char* path);
// Reads the entry the packs just opened under `key` whole and closes it;
// `kind` from the key's extension. False when the read falls short.
bool ReadOpenedAsset(DataPack* pack, const char* key, std::vector<uint8_t>* bytes, int* kind);

// Creates the Materials of every object, maps face slots to them, appends one
// part per object, hands back the Materials no face uses (unless the format
// keeps them), applies the alpha-map rule and the bounds. 1, or 0 when a part
// could not be built.
int ApplyModelFile(SceneNode& node, ModelFile& model);
