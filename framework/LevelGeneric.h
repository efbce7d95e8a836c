// A level of concrete type P driving items of base type C (C derives from LevelItemGeneric<P, C>).
// Items are kept in one array compacted in place once per frame; deleted items are disposed of
// only in that pass, so an item may delete itself from inside its own calls.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "framework/Level.h"
#include "framework/LevelItemGeneric.h"

namespace Base {

// Items enter through AddItem, whether found in the scene by BeginLevel or spawned through
// TakeItem, and leave the array in UpdateLevel. Calls into items may spawn more, which can
// reallocate the array, so the loops go by index and take the count beforehand. P must derive from
// this class, since AddItem casts this to P*. Pointer records reach the Process hooks only between
// BeginLevel and EndLevel, unless SetProcessTouch changes that.
template <class P, class C>
class LevelGeneric : public Level {
public:
    using TemplatePtr = std::shared_ptr<const engine::Template>;

    ~LevelGeneric() override = default;

    void Fields(engine::FieldVisitor& v) override {
        Level::Fields(v);
        v.Field("templatePath", templatePath);
        v.Field("autoAddLevelItems", autoAddLevelItems);
    }

    void BeginLevel(bool /*isRefresh*/) override {
        // Scene items are registered before the data is read, so LoadData can already find them.
        // When a level begins again, items still registered get another BeginLevel but no second
        // entry. Touch is opened last, once everything is in place.
        if (autoAddLevelItems) {
            std::vector<C*> found;
            GetWorld().FindObjectsOfType(found);
            for (C* item : found) AddItem(item);
        }
        if (!data.empty()) {
            if (auto text = ReadLevelData(data))
                LoadData(std::string_view(*text));
            else
                engine::log::Warning("[Level]", "no level data at " + data + "; none read");
        }
        processTouch = true;
    }

    void EndLevel(bool /*isRefresh*/) override {
        // Touch closes first, so no pointer event is handled while items end. Items marked deleted
        // are called as well, and the array is kept.
        processTouch = false;
        const size_t n = levelItems.size();
        for (size_t i = 0; i < n && i < levelItems.size(); ++i)
            if (C* item = levelItems[i].Get()) item->EndLevel();
    }

    void UpdateLevel(float dt) override {
        const size_t n = levelItems.size();
        if (n < 1) return;
        // w is the next free slot for a kept item. With A, B (deleted) and C, A stays at 0, B is
        // destroyed, C moves from 2 to 1 and w ends at 2, so the range 2 to 3 is erased. An item D
        // appended meanwhile at 3 slides to 2 and gets its first update next frame.
        size_t w = 0;
        for (size_t i = 0; i < n; ++i) {
            C* item = levelItems[i].Get();
            if (!item) continue;  // destroyed without being deleted: dropped
            if (item->IsDeleted()) {
                // The item's EndLevel runs with its level already cleared, so it must not rely on
                // GetLevel. Destroy comes last because both calls still need the item.
                item->SetLevel(nullptr);
                item->EndLevel();
                GetWorld().Destroy(item->GetNode());
                continue;
            }
            // Tested before the call: an item deleting itself now is kept until next frame.
            item->UpdateLevel(dt);
            if (w != i) levelItems[w] = std::move(levelItems[i]);
            ++w;
        }
        // Items appended during the pass sit beyond n; the erase moves them down once.
        if (w < n) levelItems.erase(levelItems.begin() + std::ptrdiff_t(w), levelItems.begin() + std::ptrdiff_t(n));
    }

    void FixedUpdateLevel(float dt) override {
        // Items added during the pass wait for the next one, and the second test in the loop
        // covers an array that has shrunk. Deleted items are skipped but stay until UpdateLevel
        // removes them.
        const size_t n = levelItems.size();
        for (size_t i = 0; i < n && i < levelItems.size(); ++i)
            if (C* item = levelItems[i].Get(); item && !item->IsDeleted()) item->FixedUpdateLevel(dt);
    }

    void LateUpdateLevel(float dt) override {
        const size_t n = levelItems.size();
        for (size_t i = 0; i < n && i < levelItems.size(); ++i)
            if (C* item = levelItems[i].Get(); item && !item->IsDeleted()) item->LateUpdateLevel(dt);
    }

    void OnPointerDown(const EventData& e) override {
        if (auto* p = AcceptsPointer(e)) ProcessPointerDown(*p);
    }
    void OnPointerUp(const EventData& e) override {
        if (auto* p = AcceptsPointer(e)) ProcessPointerUp(*p);
    }
    void OnDrag(const EventData& e) override {
        if (auto* p = AcceptsPointer(e)) ProcessDrag(*p);
    }

    // ---- templates and spawning
    void RegisterTemplateGroup(const std::string& groupName, const std::string& path) {
        // Paths add up, and a path registered twice fills two of the slots SpawnRandomGroupItem
        // draws from.
        templateGroups[groupName].push_back(path);
    }
    void SetTemplatePath(std::string path) { templatePath = std::move(path); }
    const std::string& GetTemplatePath() const { return templatePath; }

    // The SpawnObject forms only create the node; it is not registered as an item. The SpawnItem
    // forms do both.
    engine::Node* SpawnObject(const std::string& path, engine::Node* parent) {
        return SpawnObject(GetTemplate(path), parent);
    }
    engine::Node* SpawnObject(const std::string& path, engine::Vec3 position, engine::Quat rotation,
                              engine::Node* parent) {
        return SpawnObject(GetTemplate(path), position, rotation, parent);
    }
    engine::Node* SpawnObject(const TemplatePtr& tmpl, engine::Node* parent) {
        return GetWorld().Instantiate(tmpl.get(), parent);
    }
    engine::Node* SpawnObject(const TemplatePtr& tmpl, engine::Vec3 position, engine::Quat rotation,
                              engine::Node* parent) {
        return GetWorld().Instantiate(tmpl.get(), position, rotation, parent);
    }

    C* SpawnItem(const std::string& path, engine::Node* parent) { return SpawnItem<C>(GetTemplate(path), parent); }
    C* SpawnItem(const std::string& path, engine::Vec3 position, engine::Quat rotation, engine::Node* parent) {
        return SpawnItem<C>(GetTemplate(path), position, rotation, parent);
    }
    // The explicit <C> picks the template overload. Without it this function would call itself
    // forever, since T cannot be deduced from the arguments.
    C* SpawnItem(const TemplatePtr& tmpl, engine::Node* parent) { return SpawnItem<C>(tmpl, parent); }
    C* SpawnItem(const TemplatePtr& tmpl, engine::Vec3 position, engine::Quat rotation, engine::Node* parent) {
        return SpawnItem<C>(tmpl, position, rotation, parent);
    }
    template <class T>
        requires std::is_base_of_v<C, T>
    T* SpawnItem(const TemplatePtr& tmpl, engine::Node* parent) {
        return TakeItem<T>(SpawnObject(tmpl, parent), tmpl);
    }
    template <class T>
        requires std::is_base_of_v<C, T>
    T* SpawnItem(const std::string& path, engine::Vec3 position, engine::Quat rotation, engine::Node* parent) {
        return SpawnItem<T>(GetTemplate(path), position, rotation, parent);
    }
    template <class T>
        requires std::is_base_of_v<C, T>
    T* SpawnItem(const TemplatePtr& tmpl, engine::Vec3 position, engine::Quat rotation, engine::Node* parent) {
        return TakeItem<T>(SpawnObject(tmpl, position, rotation, parent), tmpl);
    }

    // Nothing when the group was never registered.
    C* SpawnRandomGroupItem(const std::string& groupName, engine::Node* parent) {
        auto it = templateGroups.find(groupName);
        if (it == templateGroups.end() || it->second.empty()) return nullptr;
        // The index is used directly, so this relies on Range leaving out its upper bound.
        int index = engine::Random::Global().Range(0, int(it->second.size()));
        return SpawnItem(it->second[size_t(index)], parent);
    }

    void AddItem(C* item) {
        if (!item) {
            engine::log::Warning("[Level]", "AddItem without an item; ignored");
            return;
        }
        // Registering twice would update the item twice per frame.
        const bool registered = item->GetLevel() == static_cast<P*>(this) && Contains(item);
        item->SetLevel(static_cast<P*>(this));
        // Runs before the item is stored, so it does not yet find itself in GetItems, and items it
        // spawns here land ahead of it.
        item->BeginLevel();
        if (!registered) levelItems.push_back(engine::Ref<C>(item));
    }

    const std::vector<engine::Ref<C>>& GetItems() const { return levelItems; }
    bool GetProcessTouch() const { return processTouch; }
    void SetProcessTouch(bool on) { processTouch = on; }

protected:
    void Awake() override {
        Level::Awake();
        templateCache.clear();
        templateGroups.clear();
        levelItems.clear();
    }
    void OnDestroy() override {
        levelItems.clear();
        levelItems.shrink_to_fit();
    }

    // Destroys the objects of deleted items; their entries go in the next UpdateLevel.
    void Cleanup() override {
        // The array is not shortened here: SetWin or SetLose may be called from inside an update
        // pass, whose indexes must stay valid.
        for (auto& ref : levelItems)
            if (C* item = ref.Get(); item && item->IsDeleted()) GetWorld().Destroy(item->GetNode());
    }

    // Cached per path, a missing resource as well, so it is looked for once.
    TemplatePtr GetTemplate(const std::string& path) {
        // The key is the path as given, without templatePath, so a later SetTemplatePath does not
        // affect paths already looked up.
        if (auto it = templateCache.find(path); it != templateCache.end()) return it->second;
        // "Levels/Items" and "Ball" give "Levels/Items/Ball"; a templatePath already ending in "/"
        // gets no second one. If either part is empty, the other is used alone.
        std::string full = templatePath.empty() || path.empty()   ? templatePath + path
                           : templatePath.back() == '/'          ? templatePath + path
                                                                 : templatePath + "/" + path;
        TemplatePtr t = GetWorld().LoadTemplate(full);
        templateCache[path] = t;
        return t;
    }

    // Tokenises the text and hands the tokens over; see TokenizeLevelData for the format.
    void LoadData(std::string_view text) {
        // Empties the shared list on leaving, even if the LoadData hook throws. A nested LoadData
        // on the same (P, C) pair would clear the tokens the outer one is still reading.
        struct Clear {
            std::vector<std::string>& t;
            ~Clear() { t.clear(); }
        } clearAfter{tokens};
        tokens.clear();
        TokenizeLevelData(text, tokens);
        LoadData(tokens, int(tokens.size()));
    }
    virtual void LoadData(std::vector<std::string>& /*tokens*/, int /*numTokens*/) {}

    virtual void ProcessPointerDown(const PointerEventData& /*event*/) {}
    virtual void ProcessPointerUp(const PointerEventData& /*event*/) {}
    virtual void ProcessDrag(const PointerEventData& /*event*/) {}

    std::string templatePath;
    std::unordered_map<std::string, TemplatePtr> templateCache;
    std::unordered_map<std::string, std::vector<std::string>> templateGroups;
    std::vector<engine::Ref<C>> levelItems;
    bool autoAddLevelItems = true;
    bool processTouch = false;
    // Scratch list shared by every level of this (P, C) pair; used inside one LoadData at a time.
    static inline std::vector<std::string> tokens;

private:
    // Gives null while touch is off or when the record is not a pointer event, and the callers
    // then drop the event.
    const PointerEventData* AcceptsPointer(const EventData& e) const {
        return processTouch ? dynamic_cast<const PointerEventData*>(&e) : nullptr;
    }
    // A null item would match the entry of a destroyed one; AddItem rules that out beforehand.
    bool Contains(const C* item) const {
        for (auto& r : levelItems)
            if (r.Get() == item) return true;
        return false;
    }
    // Last step of the SpawnItem templates: finds the T component on the new node and registers
    // it. A node without one is destroyed, so no unmanaged object stays in the scene. Callers must
    // expect null.
    template <class T>
    T* TakeItem(engine::Node* node, const TemplatePtr& tmpl) {
        if (!node) return nullptr;
        T* item = node->GetComponent<T>();
        if (!item) {
            engine::log::Error("[Level]", "template " + (tmpl ? tmpl->Path() : std::string("?")) +
                                              " has no component of the requested item type; object removed");
            GetWorld().Destroy(node);
            return nullptr;
        }
        AddItem(item);
        return item;
    }
    static std::optional<std::string> ReadLevelData(const std::string& path) {
        // The exact path is tried first, then with the extension: "Levels/Data/Intro", then
        // "Levels/Data/Intro.txt".
        if (auto text = engine::paths::ReadAssetText(path)) return text;
        return engine::paths::ReadAssetText(path + ".txt");
    }
};

}  // namespace Base
