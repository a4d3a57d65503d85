// Building a node's parts and Materials from a model file already read.
#pragma once

class SceneNode;
struct ModelFile;

// Creates the Materials of every object, maps face slots to them, appends one
// part per object, hands back the Materials no face uses (unless the format
// keeps them), applies the alpha-map rule and the bounds. 1, or 0 when a part
// could not be built.
int ApplyModelFile(SceneNode& node, ModelFile& model);
