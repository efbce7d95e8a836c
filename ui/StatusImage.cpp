/*
 * Drives two nodes from one flag, giving them opposite states on each call; a reference left empty
 * is skipped.
 */
#include "ui/StatusImage.h"

#include "engine/core/Fields.h"
#include "engine/core/Node.h"

void StatusImage::Fields(engine::FieldVisitor& v) {
    v.Field("objActive", objActive);
    v.Field("objInActive", objInActive);
}

void StatusImage::OnSetActive(bool isActive) {
    if (engine::Node* n = objActive.Get()) n->SetActive(isActive);
    if (engine::Node* n = objInActive.Get()) n->SetActive(!isActive);
}
