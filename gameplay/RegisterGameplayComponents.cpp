/*
 * Ties the gameplay component classes to the text names they are registered under in the engine's
 * component registry. The names are plain strings, so renaming a class does not change the name it
 * is registered under.
 */
#include "gameplay/RegisterGameplayComponents.h"

#include "engine/core/Registry.h"
#include "gameplay/Block.h"
#include "gameplay/BlockAnimProxy.h"
#include "gameplay/CameraBlock.h"
#include "gameplay/CameraShake.h"
#include "gameplay/Effects.h"
#include "gameplay/Level.h"
#include "gameplay/LevelItem.h"

void RegisterGameplayComponents() {
    auto& r = engine::ComponentRegistry::Instance();
    r.Add<Plumdrop::Level>("Level");
    r.Add<Plumdrop::Block>("Block");
    r.Add<Plumdrop::BlockAnimProxy>("BlockAnimProxy");
    r.Add<Plumdrop::CheckLose>("CheckLose");
    r.Add<Plumdrop::LevelDesignTool>("LevelDesignTool");
    r.Add<Plumdrop::SelfDestroy>("SelfDestroy");
    r.Add<CameraBlock>("CameraBlock");
    r.Add<CameraShake>("CameraShake");
    r.Add<ObjScore>("ObjScore");
}
