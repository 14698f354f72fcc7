#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

// One byte count per row of a list, in list order, kept in blocks of a few hundred rows with
// a sum per block: rows come and go anywhere without moving the rest, and a run of rows is
// summed from the block sums. A folder of a million rows holds about 2,000 blocks.
//
// Costs, for n rows in b blocks: at, set O(log b); insert and remove O(b + rows changed);
// sum O(log b + block), whatever the run's length; total O(1). Any thread, one at a time.
class RowBytes {
public:
    int size() const { return size_; }
    qint64 total() const { return total_; }
    qint64 at(int row) const;
    // Gives row the new count; returns how much that changed the total.
    qint64 set(int row, qint64 bytes);
    // Puts count rows before row (row == size() appends); row k of them counts bytesOf(k).
    void insert(int row, int count, const std::function<qint64(int)>& bytesOf);
    void remove(int first, int count);
    // The bytes of rows first to last, both included.
    qint64 sum(int first, int last) const;
    void clear();

private:
    struct Block {
        std::vector<qint64> bytes;
        qint64 sum = 0;
    };
    struct Spot {
        int block;
        int offset;
    };
    // The block holding row (row == size(): the end of the last block).
    Spot locate(int row) const;
    // The bytes of the rows before row.
    qint64 before(int row) const;
    void updateIndex() const;
    void stale(int block) const { staleFrom_ = qMin(staleFrom_, block); }
    void compactIfSparse();

    std::vector<Block> blocks_;
    // Per block: its first row and the bytes before it; valid below staleFrom_.
    mutable std::vector<int> firstRow_;
    mutable std::vector<qint64> bytesBefore_;
    mutable int staleFrom_ = 0;
    int size_ = 0;
    qint64 total_ = 0;
};
