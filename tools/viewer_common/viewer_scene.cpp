// Kept apart from viewer_common.cpp so the 2D-only gallery links no scene code.
#include "scene/scene_facade.h"
#include "tools/viewer_common/viewer_common.h"

SceneNodeHandle AddViewerCamera(SceneGraphHandle& scene, int width, int height, float pitch) {
    scene.SelectGroup(0);
    SceneNodeHandle camera(scene.CreateCamera(0));
    // The cast makes this a floating-point division: 800 by 600 gives about 1.33, where whole
    // numbers would give 1 and distort the picture. The height must not be zero, as nothing here
    // checks it.
    camera.SetAspect(float(width) / height);
    camera.SetFieldOfView(50);
    camera.Rotate(0, pitch, 0);
    return camera;
}

SceneNodeHandle AddViewerSun(SceneGraphHandle& scene) {
    scene.SelectGroup(0);
    SceneNodeHandle sun(scene.CreateLight(0));
    sun.SetLightType(2);
    sun.SetLightColor(1.0f, 0.95f, 0.85f);
    sun.Rotate(1, -50, 0);
    sun.Rotate(2, 30, 2);
    return sun;
}
