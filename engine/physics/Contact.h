// What a contact or trigger call tells the component about the touch.
#pragma once

#include "engine/math/Math.h"

namespace engine {

class Collider;
class Node;
class Rigidbody;

struct Contact {
    Collider* thisCollider = nullptr;   // the receiving side's collider
    Collider* otherCollider = nullptr;
    Node* otherNode = nullptr;          // node that owns otherCollider
    Rigidbody* otherRigidbody = nullptr;  // nullptr when the other side is static
    Vec3 point;                         // world position of the deepest point
    Vec3 normal;                        // world, pointing from the other side toward this one
    float separation = 0;               // negative while penetrating
};

}  // namespace engine
