#pragma once
// The engine's containers: a growable list of object references that may own its objects and
// store itself in a stream, and a list kept sorted by a key with a rule for duplicates.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace zip {

class TStream;

class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TObject {
public:
    virtual ~TObject() = default;
    virtual std::string ClassName() const { return "TObject"; }
};

// Registry of classes whose objects a list can load and store.
struct tRegisterRec {
    std::string className;
    std::function<TObject*()> create;
    std::function<void(TObject&, TStream&)> load;
    std::function<void(const TObject&, TStream&)> store;
};
void RegisterClassForList(const tRegisterRec& rec);
const tRegisterRec* FindRegisteredClass(const std::string& className);

constexpr std::int32_t MaxListSize = 536870910;

class TObjectList : public TObject {
public:
    TObjectList();
    ~TObjectList() override;
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;
    std::string ClassName() const override { return "TObjectList"; }

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }

    TObject* Get(std::int32_t index) const;
    virtual void Put(std::int32_t index, TObject* item);
    virtual std::int32_t Add(TObject* item);
    virtual void Insert(std::int32_t index, TObject* item);
    virtual std::int32_t IndexOf(TObject* item) const;
    virtual void Clear();
    virtual void LoadFromStream(TStream& stream);
    virtual void StoreToStream(TStream& stream) const;
    TObject* First() const;
    TObject* Last() const;
    // Direction 0: the item before, 1: the item after; nullptr outside the list.
    TObject* Neighbour(TObject* item, int direction) const;
    // Removes the item at index without freeing it.
    TObject* Extract(std::int32_t index);
    // Removes and (when owning) frees the item at index.
    void Delete(std::int32_t index);
    void FreeAll();
    void SetCapacity(std::int32_t n);
    void SetCount(std::int32_t n);

protected:
    [[noreturn]] virtual void Error(std::int32_t index) const;
    virtual void Grow();
    virtual void FreeItem(TObject* item);
    void RawInsert(std::int32_t index, TObject* item);
    TObject** items_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    bool ownsObjects_ = true;
};

enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupError = 2 };

class TSortedObjectList : public TObjectList {
public:
    explicit TSortedObjectList(TDuplicates duplicates);
    std::string ClassName() const override { return "TSortedObjectList"; }
    void Put(std::int32_t index, TObject* item) override;
    std::int32_t Add(TObject* item) override;
    void Insert(std::int32_t index, TObject* item) override;
    std::int32_t IndexOf(TObject* item) const override;
    void LoadFromStream(TStream& stream) override;
    void StoreToStream(TStream& stream) const override;
    virtual const TObject* KeyOf(const TObject* item) const { return item; }
    // Below 0 places a before b.
    virtual int Compare(const TObject* a, const TObject* b) const = 0;
    // Binary search; index is the place of the key (first equal in accept mode).
    bool Find(const TObject* key, std::int32_t& index) const;
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }

protected:
    TDuplicates duplicates_;
};

}  // namespace zip
