/*
 * Keeps object pointers in a hand-managed array and writes or reads them as a stream of class
 * names and payloads. The registry maps each class name to the functions that create, load and
 * store its objects, so a class has to be registered before a list holding it can be streamed.
 * TSortedObjectList builds on the same array but sends its additions through a binary search,
 * which holds only while the items stay in Compare order.
 */
#include "zip/ObjectList.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "zip/ZipStream.h"

namespace zip {

namespace {
// A static inside the function is built on first use, so classes can be registered from other
// static initialisers.
std::map<std::string, tRegisterRec>& registry()
{
    static std::map<std::string, tRegisterRec> r;
    return r;
}
}  // namespace

// emplace leaves an existing entry alone, so the first registration of a name wins.
void RegisterClassForList(const tRegisterRec& rec) { registry().emplace(rec.className, rec); }

// Map nodes do not move, so the pointer stays valid when more classes are registered.
const tRegisterRec* FindRegisteredClass(const std::string& className)
{
    const auto it = registry().find(className);
    return it == registry().end() ? nullptr : &it->second;
}

TObjectList::TObjectList() = default;

// Virtual calls made here reach this class's own FreeItem and Clear, not an override in a derived
// class.
TObjectList::~TObjectList()
{
    FreeAll();
    Clear();
}

// Callers go on without a check after this call, so an override must throw as well.
void TObjectList::Error(std::int32_t index) const
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// From empty the capacity runs 4, 8, 16, 20, 24, 29: above 8 it grows by the rounded square root.
void TObjectList::Grow()
{
    std::int32_t delta;
    if (capacity_ <= 4)
        delta = 4;
    else if (capacity_ <= 8)
        delta = 8;
    else
        delta = static_cast<std::int32_t>(std::nearbyint(std::sqrt(static_cast<double>(capacity_))));
    SetCapacity(capacity_ + delta);
}

void TObjectList::SetCapacity(std::int32_t n)
{
    // Since count_ is never negative, this also turns away a negative n.
    if (n < count_ || n > MaxListSize) Error(n);
    if (n == capacity_) return;
    TObject** block = n ? new TObject*[static_cast<size_t>(n)] : nullptr;
    if (count_) std::memcpy(block, items_, sizeof(TObject*) * static_cast<size_t>(count_));
    delete[] items_;
    items_ = block;
    capacity_ = n;
}

// New places are filled with nullptr. Shrinking only lowers count_: the objects beyond it are not
// freed.
void TObjectList::SetCount(std::int32_t n)
{
    if (n < 0 || n > MaxListSize) Error(n);
    if (n > capacity_) SetCapacity(n);
    for (std::int32_t i = count_; i < n; ++i) items_[i] = nullptr;
    count_ = n;
}

TObject* TObjectList::Get(std::int32_t index) const
{
    if (index < 0 || index >= count_) Error(index);
    return items_[index];
}

// The item replaced is not freed, even by an owning list.
void TObjectList::Put(std::int32_t index, TObject* item)
{
    if (index < 0 || index >= count_) Error(index);
    items_[index] = item;
}

std::int32_t TObjectList::Add(TObject* item)
{
    if (count_ == capacity_) Grow();
    items_[count_] = item;
    return count_++;
}

void TObjectList::RawInsert(std::int32_t index, TObject* item)
{
    if (index < 0 || index > count_) Error(index);
    if (count_ == capacity_) Grow();
    if (index < count_)
        std::memmove(items_ + index + 1, items_ + index, sizeof(TObject*) * static_cast<size_t>(count_ - index));
    items_[index] = item;
    ++count_;
}

void TObjectList::Insert(std::int32_t index, TObject* item) { RawInsert(index, item); }

std::int32_t TObjectList::IndexOf(TObject* item) const
{
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == item) return i;
    return -1;
}

// Drops the array but not the objects; FreeAll frees those first when the list owns them.
void TObjectList::Clear()
{
    delete[] items_;
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

void TObjectList::FreeItem(TObject* item)
{
    if (ownsObjects_) delete item;
}

void TObjectList::FreeAll()
{
    for (std::int32_t i = 0; i < count_; ++i) FreeItem(items_[i]);
    Clear();
}

TObject* TObjectList::Extract(std::int32_t index)
{
    TObject* item = Get(index);
    std::memmove(items_ + index, items_ + index + 1, sizeof(TObject*) * static_cast<size_t>(count_ - index - 1));
    --count_;
    return item;
}

void TObjectList::Delete(std::int32_t index) { FreeItem(Extract(index)); }

TObject* TObjectList::First() const { return Get(0); }
TObject* TObjectList::Last() const { return Get(count_ - 1); }

// A null item asks for an end of the list: the first for direction 1, the last for 0. So a walk
// can start with nullptr and stops when nullptr comes back.
TObject* TObjectList::Neighbour(TObject* item, int direction) const
{
    if (item == nullptr) {
        if (count_ == 0) return nullptr;
        return direction == 1 ? First() : Last();
    }
    std::int32_t i = -1;
    for (std::int32_t k = 0; k < count_; ++k)
        if (items_[k] == item) {
            i = k;
            break;
        }
    if (i < 0) throw EListError("tObject " + item->ClassName() + " not in item list");
    const std::int32_t n = direction == 0 ? i - 1 : i + 1;
    return (n < 0 || n >= count_) ? nullptr : items_[n];
}

namespace {
// Layout: one ownership byte, the count as four bytes with the lowest first, then for each item a
// length byte, the class name and whatever its store function writes. A count of 258 is written as
// 2, 1, 0, 0. An error on a later item leaves the earlier ones already in the stream.
void storeItems(const TObjectList& list, TStream& stream, bool owns)
{
    const std::uint8_t o = owns ? 1 : 0;
    stream.WriteBuffer(&o, 1);
    const std::int32_t count = list.Count();
    std::uint8_t c[4] = {std::uint8_t(count), std::uint8_t(count >> 8), std::uint8_t(count >> 16),
                         std::uint8_t(count >> 24)};
    stream.WriteBuffer(c, 4);
    for (std::int32_t i = 0; i < count; ++i) {
        const TObject* item = list.Get(i);
        if (item == nullptr) throw EListError("Nil Source Class!");
        // Names are cut to 63 characters before the lookup, so a longer class name must be
        // registered in its cut form.
        const std::string name = item->ClassName().substr(0, 63);
        const tRegisterRec* rec = FindRegisteredClass(name);
        if (rec == nullptr || !rec->store) throw EListError("Source Class <" + name + "> not registered");
        const std::uint8_t len = static_cast<std::uint8_t>(name.size());
        stream.WriteBuffer(&len, 1);
        stream.WriteBuffer(name.data(), len);
        rec->store(*item, stream);
    }
}

// Loaded items are added to those already in the list, but the ownership flag read here then
// applies to all of them.
void loadItems(TObjectList& list, TStream& stream)
{
    std::uint8_t o = 0;
    stream.ReadBuffer(&o, 1);
    list.SetOwnsObjects(o != 0);
    std::uint8_t c[4];
    stream.ReadBuffer(c, 4);
    const std::int32_t count = std::int32_t(c[0] | (c[1] << 8) | (c[2] << 16) | (std::uint32_t(c[3]) << 24));
    if (count < 0 || count > MaxListSize) throw EListError("List index out of bounds (" + std::to_string(count) + ")");
    list.SetCapacity(list.Capacity() + count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t len = 0;
        stream.ReadBuffer(&len, 1);
        std::string name(len, '\0');
        stream.ReadBuffer(name.data(), len);
        const tRegisterRec* rec = FindRegisteredClass(name);
        if (rec == nullptr || !rec->create || !rec->load) throw EListError("Class <" + name + "> not registered");
        // Held by unique_ptr so that the object is freed if its load throws.
        std::unique_ptr<TObject> obj(rec->create());
        rec->load(*obj, stream);
        list.Add(obj.release());
    }
}
}  // namespace

void TObjectList::StoreToStream(TStream& stream) const { storeItems(*this, stream, ownsObjects_); }
void TObjectList::LoadFromStream(TStream& stream) { loadItems(*this, stream); }

// ---- TSortedObjectList

TSortedObjectList::TSortedObjectList(TDuplicates duplicates) : duplicates_(duplicates) {}

// Replacing an item by position could break the order that Find relies on.
void TSortedObjectList::Put(std::int32_t, TObject*)
{
    throw EListError("Cannot <Put> an Object in a sorted list!");
}

// With keys 10, 20, 20, 30, key 20 gives index 1 and key 25 gives false with index 3, the place to
// insert it. The key must already have passed through KeyOf, as only the list's items are
// converted here.
bool TSortedObjectList::Find(const TObject* key, std::int32_t& index) const
{
    std::int32_t lo = 0;
    std::int32_t hi = count_ - 1;
    bool found = false;
    while (lo <= hi) {
        const std::int32_t mid = (lo + hi) / 2;
        const int c = Compare(KeyOf(items_[mid]), key);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // In accept mode the search goes on to the left after a match, to reach the first
            // equal item. In the other modes setting lo to mid puts it above hi, which ends the
            // loop at the match.
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

// The position passed in is ignored. Under dupIgnore a duplicate is neither stored nor freed here;
// under dupAccept a new item goes before its equals.
void TSortedObjectList::Insert(std::int32_t, TObject* item)
{
    std::int32_t index = 0;
    if (Find(KeyOf(item), index)) {
        if (duplicates_ == dupIgnore) return;
        if (duplicates_ == dupError) throw EListError("Duplicate Object index");
    }
    RawInsert(index, item);
}

// The result is 0 wherever the item went; IndexOf gives the position.
std::int32_t TSortedObjectList::Add(TObject* item)
{
    Insert(0, item);
    return 0;
}

// Matches by key, not by pointer, so the index may belong to another object with an equal key.
std::int32_t TSortedObjectList::IndexOf(TObject* item) const
{
    std::int32_t index = 0;
    if (!Find(KeyOf(item), index)) return -1;
    return index;
}

void TSortedObjectList::StoreToStream(TStream& stream) const
{
    const std::uint8_t d = duplicates_;
    stream.WriteBuffer(&d, 1);
    TObjectList::StoreToStream(stream);
}

void TSortedObjectList::LoadFromStream(TStream& stream)
{
    std::uint8_t d = 0;
    stream.ReadBuffer(&d, 1);
    // Must be set before the items are loaded, because each one goes through the sorted Add and
    // its duplicate rule. Values above 2 become dupError.
    duplicates_ = static_cast<TDuplicates>(d > 2 ? 2 : d);
    TObjectList::LoadFromStream(stream);
}

}  // namespace zip
