/*
 * Walks the UI tree depth first on each Rebuild and fills a draw list and a hit list, parents
 * before children. Rebuild picks the scale and starts Visit at the canvas node with a rectangle in
 * canvas units. Visit lays a node out, lets Fit adjust the box for its text, draws it, and hands
 * rectangle, transform, alpha, tint, clip and hit permission down to the children. Enabled
 * canvases sit in one list shared by every world, which Collect filters and sorts.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/FitToText.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/OpacityGroup.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/TextInput.h"

namespace engine::ui {

namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> all;
    return all;
}
// Grows with each enable, so a canvas that is disabled and enabled again goes behind its equals in
// the tie-break.
uint64_t g_enableSeq = 0;

// Passes a component through if it is alive and enabled, otherwise gives null. It does not look at
// the node's active state, which Visit and MirroredChildren check themselves.
template <class T>
T* Live(T* c) {
    return c && c->IsAlive() && c->Enabled() ? c : nullptr;
}
}  // namespace

void Canvas::Fields(FieldVisitor& v) {
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("keepReferenceWidth", keepReferenceWidth);
    v.Field("sortOrder", sortOrder);
}

// Blending logarithms makes doubling and halving cancel out: at match 0.5, twice the reference
// width and half its height give logs 1 and -1, so the scale is 1. Empty sizes return 1 before
// they can reach the logarithm or the division.
float Canvas::ScaleFor(Vec2 screen, Vec2 reference, float match) {
    if (screen.x <= 0 || screen.y <= 0) return 1.0f;
    if (reference.x <= 0 || reference.y <= 0) return 1.0f;
    const float lw = std::log2(screen.x / reference.x), lh = std::log2(screen.y / reference.y);
    return std::exp2(Lerp(lw, lh, Clamp01(match)));
}

void Canvas::OnEnable() {
    auto& all = Registry();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
    enableSeq_ = ++g_enableSeq;
}

// A world torn down without destroy hooks must not leave a dangling entry.
Canvas::~Canvas() { std::erase(Registry(), this); }

void Canvas::OnDisable() { std::erase(Registry(), this); }
void Canvas::OnDestroy() { std::erase(Registry(), this); }

void Canvas::Collect(const World& world, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry()) {
        if (&c->GetWorld() != &world || !c->IsAlive() || !c->IsActiveAndEnabled()) continue;
        // The search starts at the parent so that a canvas cannot be taken for its own outer
        // canvas.
        const Node* parent = c->GetNode()->Parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;  // drawn by its outer canvas
        // Insertion keeps it allocation-free once `out` has room, and stable for equal orders.
        auto at = std::upper_bound(out.begin(), out.end(), c, [](const Canvas* a, const Canvas* b) {
            return a->sortOrder != b->sortOrder ? a->sortOrder < b->sortOrder : a->enableSeq_ < b->enableSeq_;
        });
        out.insert(at, c);
    }
}

// Scales about `p` while keeping it in place: with an identity `a`, p.x = 100 and s.x = 0.9, the
// offset becomes 10 and 100 still maps to 100.
Canvas::Affine Canvas::ScaleAbout(const Affine& a, Vec2 p, Vec2 s) {
    // a(p + s (x - p)) = a.offset + a.scale p (1 - s) + a.scale s x
    Affine r;
    r.scale = {a.scale.x * s.x, a.scale.y * s.y};
    r.offset = {a.offset.x + a.scale.x * p.x * (1 - s.x), a.offset.y + a.scale.y * p.y * (1 - s.y)};
    return r;
}

void Canvas::Rebuild(Vec2 screen) {
    time_ = GetWorld().GetTime().unscaledTime;
    // Both lists are emptied before the early return below, so an inactive canvas or an empty
    // screen leaves nothing to draw or hit.
    draws_.Clear();
    elements_.clear();
    scale_ = ScaleFor(screen, referenceResolution, matchWidthOrHeight);
    // For a 1080x1920 reference on a 1080x2400 screen the even blend gives about 1.12, leaving
    // only some 966 units across; the cap brings it back to 1.
    if (keepReferenceWidth && referenceResolution.x > 0 && screen.x > 0)
        scale_ = std::min(scale_, screen.x / referenceResolution.x);
    if (!GetNode()->ActiveInHierarchy() || screen.x <= 0 || screen.y <= 0) return;
    // Dividing by the scale gives the root its size in canvas units. The root takes this rectangle
    // as it is; its own RectTransform and local scale are not applied.
    UIRect root{0, 0, screen.x / scale_, screen.y / scale_};
    Affine aff;
    aff.scale = {scale_, scale_};
    Visit(GetNode(), true, root, aff, 1.0f, Color::White(), UIClip{}, true, 0.0f);
}

namespace {

// `r` seen in a mirror standing at the middle of `parent`.
UIRect Mirrored(UIRect r, const UIRect& parent) {
    // In a parent at 0 that is 400 wide, a box at 20 that is 50 wide moves to 330. Mirroring twice
    // gives back the start.
    r.x = 2 * parent.x + parent.w - r.x - r.w;
    return r;
}

}  // namespace

size_t Canvas::MirroredChildren(const Node& parent, std::array<const Node*, 8>& out) const {
    size_t count = 0;
    for (Node* n : parent.Children()) {
        // Entries are written in pairs, label then icon, so the loop stops when a whole pair no
        // longer fits; eight slots hold four pairs.
        if (count + 2 > out.size()) break;
        if (!n->IsAlive() || !n->ActiveSelf()) continue;
        auto* rt = n->GetComponent<RectTransform>();
        if (!rt) continue;
        // The parent asks before its children are visited, so their cached components are
        // refreshed here first.
        rt->parts_.Refresh(*n);
        Label* l = Live(rt->parts_.label);
        const Node* icon = l ? l->ClearOf() : nullptr;
        if (!icon || !l->LeadingIcon() || !icon->IsAlive() || icon->Parent() != &parent) continue;
        if (!l->ReadsRightToLeft(scale_)) continue;
        out[count++] = n;
        out[count++] = icon;
    }
    return count;
}

// The layout rules that depend on text: a box sized to its label, a label kept clear of an icon.
void Canvas::Fit(const Node& node, UIParts& parts, const RectTransform& rt, const UIRect& parentLocal, UIRect& local,
                 bool mirror) const {
    if (FitToText* fit = Live(parts.fit))
        if (Label* l = fit->label.Get(); l && l->IsAlive()) {
            // NaturalWidth is measured in pixels, hence the division. The box grows about its
            // pivot: 80 wide at x 100 with pivot 0.5, widened to 120, starts at 80.
            const float w = fit->WidthFor(l->NaturalWidth(scale_) / scale_);
            local.x -= (w - local.w) * rt.pivot.x;
            local.w = w;
        }
    // Mirroring follows the resize, so the final width is reflected, and precedes the icon test,
    // which compares against an icon mirrored the same way.
    if (mirror) local = Mirrored(local, parentLocal);
    Label* label = Live(parts.label);
    if (label) label->SetMirrored(mirror);
    const Node* icon = label ? label->ClearOf() : nullptr;
    if (!icon || !icon->IsAlive() || icon->Parent() != node.Parent()) return;
    const auto* irt = icon->GetComponent<RectTransform>();
    if (!irt) return;
    // Set during a child's visit, after the parent has already tested it, so the parent can act on
    // it no sooner than its next visit.
    if (auto* prt = node.Parent() ? node.Parent()->GetComponent<RectTransform>() : nullptr) prt->parts_.iconPairs = true;
    // The icon's rectangle is computed afresh because a later sibling has not been visited yet in
    // this pass.
    const UIRect r = mirror ? Mirrored(irt->Compute(parentLocal), parentLocal) : irt->Compute(parentLocal);
    const float gap = label->Clearance();
    float x0 = local.x, x1 = local.x + local.w;
    const bool left = r.x + r.w * 0.5f < x0 + (x1 - x0) * 0.5f;
    // The icon's side is decided by comparing centres. A label from 0 to 300 with an icon at 10,
    // 40 wide, and a gap of 8 gets an inset of 58: it spans 58 to 300, or 58 to 242 when cleared
    // on both sides. An icon already far enough away gives 0.
    const float inset = std::max(0.0f, left ? r.x + r.w + gap - x0 : x1 - (r.x - gap));
    if (left || label->ClearBothSides()) x0 += inset;
    if (!left || label->ClearBothSides()) x1 -= inset;
    local.x = x0;
    local.w = std::max(0.0f, x1 - x0);
}

void Canvas::Visit(Node* node, bool root, const UIRect& parentLocal, const Affine& parentAff, float alpha,
                   Color tint, const UIClip& clip, bool raycastable, float shift, bool mirror) {
    if (!node->IsAlive() || !node->ActiveSelf()) return;
    RectTransform* rt = node->GetComponent<RectTransform>();
    UIParts looseParts;  // a node without a rectangle fills its parent's
    UIParts& parts = rt ? rt->parts_ : looseParts;
    parts.Refresh(*node);

    UIRect local = (rt && !root) ? rt->Compute(parentLocal) : parentLocal;
    // The shift is the scroll offset, nonzero just for a scroll area's content; its descendants
    // follow because they are laid out in this rectangle.
    local.y -= shift;
    if (rt && !root) Fit(*node, parts, *rt, parentLocal, local, mirror);

    Button* button = Live(parts.button);
    Affine aff = parentAff;
    const Vec3 ns = node->LocalScale();
    if (!root && (ns.x != 1 || ns.y != 1)) {
        Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
        aff = ScaleAbout(aff, {local.x + local.w * pivot.x, local.y + local.h * pivot.y}, {ns.x, ns.y});
    }
    if (button && button->PressedScale() != 1.0f) {
        float s = button->PressedScale();
        aff = ScaleAbout(aff, {local.x + local.w * 0.5f, local.y + local.h * 0.5f}, {s, s});
    }
    Vec2 a = aff.Apply({local.x, local.y}), b = aff.Apply({local.x + local.w, local.y + local.h});
    // A negative local scale swaps the corners, so the minimum and absolute values keep the
    // rectangle's size positive.
    ScreenRect screen{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    // Stored before the alpha test, so a fully faded node still has current rectangles; its
    // descendants are not reached and keep their old ones.
    if (rt) {
        rt->screenRect_ = screen;
        rt->localRect_ = local;
    }

    if (OpacityGroup* g = Live(parts.group)) {
        alpha *= g->Alpha();
        // Hit permission can be withdrawn on the way down but not given back by a nested group.
        if (!g->BlocksRaycasts()) raycastable = false;
    }
    if (alpha <= 0.0f) return;  // invisible and not hit
    if (button) {
        Color t = button->Tint();
        tint = {tint.r * t.r, tint.g * t.g, tint.b * t.b, tint.a * t.a};
    }
    // Alpha and tint travel down separately and are joined just for this node's drawing; passing
    // the product on would apply alpha twice to children.
    const Color drawTint{tint.r, tint.g, tint.b, tint.a * alpha};

    Image* image = Live(parts.image);
    Label* label = Live(parts.label);
    TextInput* input = Live(parts.input);
    ScrollArea* scroll = Live(parts.scroll);
    if (image) image->Draw(draws_, screen, scale_, drawTint, clip);
    if (input) input->Refresh();
    if (label) {
        // Text is prepared at the canvas scale, and scaling by nodes or a press goes to Draw as a
        // separate factor, such as 0.94. A press thus does not change the width the text is fitted
        // to.
        label->Prepare(local.w * scale_, scale_, local.h * scale_);
        label->Draw(draws_, screen, {aff.scale.x / scale_, aff.scale.y / scale_}, drawTint, clip);
    }
    if (input) input->DrawCaret(draws_, scale_, clip, time_);

    // The element keeps the clip it inherited; a scroll area's own clip applies to its children
    // alone.
    if (raycastable && (button || scroll || input || (image && image->RaycastTarget()) ||
                        (label && label->RaycastTarget())))
        elements_.push_back({node, screen, clip});

    UIClip childClip = clip;
    Node* content = nullptr;
    float contentShift = 0;
    if (scroll) {
        childClip.rect = clip.active ? clip.rect.Intersect(screen) : screen;
        childClip.active = true;
        content = scroll->Content();
        float contentHeight = 0;
        if (content)
            if (auto* crt = content->GetComponent<RectTransform>()) contentHeight = crt->Compute(local).h;
        // The order matters: the heights go in, the scroll is set again, and then the value that
        // shifts the content is read back.
        scroll->SetExtents(local.h, contentHeight);
        scroll->SetScroll(scroll->Scroll());  // the content may have shrunk
        contentShift = scroll->Scroll();
    }
    std::array<const Node*, 8> mirrored;
    // The array is not initialised, so just its first `mirroredCount` entries may be read.
    const size_t mirroredCount = parts.iconPairs ? MirroredChildren(*node, mirrored) : 0;
    for (Node* child : node->Children()) {
        const bool mirrorChild =
            std::find(mirrored.begin(), mirrored.begin() + long(mirroredCount), child) != mirrored.begin() + long(mirroredCount);
        Visit(child, false, local, aff, alpha, tint, childClip, raycastable, child == content ? contentShift : 0.0f,
              mirrorChild);
    }
}

}  // namespace engine::ui
