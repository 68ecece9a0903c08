#pragma once
// Row storage shared by the model's conversion tables: one contiguous array in
// insertion order, the growth steps and the index checks the tables share.
// Every change advances Stamp(), so a table can tell when its lookup hashes
// are out of date.

#include <QtGlobal>

#include <utility>
#include <vector>

#include "model/modelobject.h"

template <class Row> class TkrConvRows
{
public:
    int Count() const { return int(FList.size()); }
    int Capacity() const { return FCapacity; }

    // Reserves exactly Value rows. Fewer rows than are in use would drop
    // rows: refused with the list-index error.
    void SetCapacity(int Value)
    {
        if (Value < Count())
            RaiseListIndexError(Value);
        if (Value < int(FList.capacity())) {
            std::vector<Row> smaller;
            smaller.reserve(Value);
            for (Row &r : FList)
                smaller.push_back(std::move(r));
            FList.swap(smaller);
        } else {
            FList.reserve(Value);
        }
        FCapacity = Value;
    }

    const Row &At(int Index) const
    {
        Check(Index);
        return FList[std::size_t(Index)];
    }
    // For setters: marks the rows changed.
    Row &Edit(int Index)
    {
        Check(Index);
        ++FStamp;
        return FList[std::size_t(Index)];
    }

    // Index may be 0 to Count.
    int Insert(int Index, Row ARow)
    {
        if (Index < 0 || Index > Count())
            RaiseListIndexError(Index);
        if (Count() == FCapacity)
            Grow();
        FList.insert(FList.begin() + Index, std::move(ARow));
        ++FStamp;
        return Index;
    }
    int Add(Row ARow) { return Insert(Count(), std::move(ARow)); }

    void Delete(int Index)
    {
        Check(Index);
        FList.erase(FList.begin() + Index);
        ++FStamp;
    }

    // Releases rows and storage; an empty table keeps its storage.
    void Clear()
    {
        if (FList.empty())
            return;
        std::vector<Row>().swap(FList);
        FCapacity = 0;
        ++FStamp;
    }

    // Appends copies of Source's rows; its count is taken once, so appending
    // a table to itself doubles it.
    void Append(const TkrConvRows &Source)
    {
        const int n = Source.Count();
        // The capacity the growth steps reach, reserved once: the rows move
        // once instead of at every step.
        int capacity = FCapacity;
        while (capacity < Count() + n)
            capacity += GrowthStep(capacity);
        if (capacity != FCapacity)
            SetCapacity(capacity);
        for (int i = 0; i < n; ++i) {
            Row copy = Source.FList[std::size_t(i)]; // the insert may move Source's rows
            Add(std::move(copy));
        }
    }

    // Clear, then Append; assigning a table to itself keeps its rows.
    void Assign(const TkrConvRows &Source)
    {
        if (&Source == this)
            return;
        Clear();
        Append(Source);
    }

    const std::vector<Row> &Rows() const { return FList; }
    quint64 Stamp() const { return FStamp; }

private:
    void Check(int Index) const
    {
        if (Index < 0 || Index >= Count())
            RaiseListIndexError(Index);
    }
    static int GrowthStep(int capacity) { return capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4; }
    void Grow() { SetCapacity(FCapacity + GrowthStep(FCapacity)); }

    std::vector<Row> FList;
    int FCapacity = 0;
    quint64 FStamp = 0;
};
