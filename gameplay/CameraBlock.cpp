/*
 * Hands a value to the display block and switches the display node on for true, off for false;
 * unset references are skipped.
 */
#include "gameplay/CameraBlock.h"

#include "engine/anim/Animator.h"

void CameraBlock::Fields(engine::FieldVisitor& v) {
    v.Field("block", block);
    v.Field("objDisplay", objDisplay);
    v.Field("animator", animator);
}

void CameraBlock::OnSetValue(int v) {
    if (block) block->SetValue(v);
}

void CameraBlock::OnHideBlock(bool isShow) {
    if (objDisplay) objDisplay->SetActive(isShow);
}
