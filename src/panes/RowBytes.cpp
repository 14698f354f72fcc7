/*
 * Keeps one byte count per row in blocks that each carry their own sum, so an edit or a range sum
 * touches few rows. Lookups go through an index of first rows and preceding bytes that is rebuilt
 * only when needed. An edit changes the blocks first, then marks the index stale from the earliest
 * entry it upset, and the next locate() repairs it from there. No block stays empty after an edit,
 * which the search in locate() relies on.
 */
#include "RowBytes.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

// Half the limit below, so a block made whole can take 512 more rows before an insert splits it.
constexpr int kBlockRows = 512;     // rows of a block made whole
constexpr int kMaxBlockRows = 1024; // a block that would grow past this is split

qint64 add(std::vector<qint64>::const_iterator from, std::vector<qint64>::const_iterator to) {
    return std::accumulate(from, to, qint64(0));
}

} // namespace

void RowBytes::updateIndex() const {
    const int blocks = int(blocks_.size());
    firstRow_.resize(blocks);
    bytesBefore_.resize(blocks);
    // Each entry builds on the one before it, so the pass runs upwards from the first stale block.
    // Blocks of 512, 300 and 512 rows start at rows 0, 512 and 812.
    for (int k = qMin(staleFrom_, blocks); k < blocks; ++k) {
        firstRow_[k] = k == 0 ? 0 : firstRow_[k - 1] + int(blocks_[k - 1].bytes.size());
        bytesBefore_[k] = k == 0 ? 0 : bytesBefore_[k - 1] + blocks_[k - 1].sum;
    }
    staleFrom_ = blocks;
}

// Needs at least one block and a row that is not negative; insert() adds an empty block to an
// empty list before it calls this.
RowBytes::Spot RowBytes::locate(int row) const {
    updateIndex();
    if (row >= size_)
        return {int(blocks_.size()) - 1, int(blocks_.back().bytes.size())};
    // Finds the first block that starts after row; the one before it holds row. With starts 0, 512
    // and 812, row 600 gives block 1, offset 88.
    const auto after = std::upper_bound(firstRow_.begin(), firstRow_.end(), row);
    const int block = int(after - firstRow_.begin()) - 1;
    return {block, row - firstRow_[block]};
}

qint64 RowBytes::before(int row) const {
    if (row <= 0)
        return 0;
    if (row >= size_)
        return total_;
    const Spot spot = locate(row);
    const Block& block = blocks_[spot.block];
    // Add up the shorter side of the row within its block.
    const auto at = block.bytes.begin() + spot.offset;
    // At most half a block is added up: at offset 400 of 512, the last 112 rows are summed and
    // taken from the block's sum.
    const qint64 inBlock = spot.offset * 2 <= int(block.bytes.size())
                               ? add(block.bytes.begin(), at)
                               : block.sum - add(at, block.bytes.end());
    return bytesBefore_[spot.block] + inBlock;
}

qint64 RowBytes::at(int row) const {
    const Spot spot = locate(row);
    return blocks_[spot.block].bytes[spot.offset];
}

qint64 RowBytes::set(int row, qint64 bytes) {
    const Spot spot = locate(row);
    Block& block = blocks_[spot.block];
    const qint64 change = bytes - block.bytes[spot.offset];
    block.bytes[spot.offset] = bytes;
    block.sum += change;
    total_ += change;
    // A block's index entry counts only what lies before it, so this block's own entry stays
    // valid.
    if (change != 0)
        stale(spot.block + 1);
    return change;
}

void RowBytes::insert(int row, int count, const std::function<qint64(int)>& bytesOf) {
    if (count <= 0)
        return;
    if (blocks_.empty())
        blocks_.emplace_back();
    const Spot spot = locate(row);
    qint64 added = 0;
    Block& block = blocks_[spot.block];
    if (int(block.bytes.size()) + count <= kMaxBlockRows) {
        const auto at = block.bytes.insert(block.bytes.begin() + spot.offset, size_t(count), 0);
        for (int k = 0; k < count; ++k)
            added += at[k] = bytesOf(k);
        block.sum += added;
    } else {
        // Split the block at the row and put whole blocks of the new rows between its halves.
        std::vector<qint64> tail(block.bytes.begin() + spot.offset, block.bytes.end());
        const qint64 tailSum = add(tail.begin(), tail.end());
        block.bytes.resize(size_t(spot.offset));
        block.sum -= tailSum;
        std::vector<Block> fresh;
        // 1,200 rows put at offset 100 of a 512-row block become parts of 512, 512 and 176; the
        // tail of 412 then joins the last, making 588.
        for (int k = 0; k < count; k += kBlockRows) {
            Block part;
            part.bytes.resize(size_t(qMin(kBlockRows, count - k)));
            for (size_t i = 0; i < part.bytes.size(); ++i)
                part.sum += part.bytes[i] = bytesOf(k + int(i));
            added += part.sum;
            fresh.push_back(std::move(part));
        }
        if (!tail.empty()) {
            if (fresh.back().bytes.size() + tail.size() <= size_t(kMaxBlockRows)) {
                fresh.back().bytes.insert(fresh.back().bytes.end(), tail.begin(), tail.end());
                fresh.back().sum += tailSum;
            } else {
                fresh.push_back({std::move(tail), tailSum});
            }
        }
        // Read before the insertion below, which may move the blocks and leave the reference
        // dangling.
        const bool headEmpty = block.bytes.empty();
        blocks_.insert(blocks_.begin() + spot.block + 1, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
        if (headEmpty)
            blocks_.erase(blocks_.begin() + spot.block);
    }
    size_ += count;
    total_ += added;
    stale(spot.block);
}

void RowBytes::remove(int first, int count) {
    count = qMin(count, size_ - first);
    if (count <= 0 || first < 0)
        return;
    const Spot spot = locate(first);
    int block = spot.block;
    int offset = spot.offset;
    qint64 removed = 0;
    // Only the first block is entered part way. Removing 600 rows from row 500 of 512-row blocks
    // takes 12, 512 and 76.
    for (int left = count; left > 0; ++block, offset = 0) {
        std::vector<qint64>& bytes = blocks_[block].bytes;
        const int n = qMin(left, int(bytes.size()) - offset);
        const auto from = bytes.begin() + offset;
        const qint64 part = n == int(bytes.size()) ? blocks_[block].sum : add(from, from + n);
        bytes.erase(from, from + n);
        blocks_[block].sum -= part;
        removed += part;
        left -= n;
    }
    // Only the blocks the loop went through can have become empty, and block now stands one past
    // the last of them.
    blocks_.erase(std::remove_if(blocks_.begin() + spot.block, blocks_.begin() + block,
                                 [](const Block& b) { return b.bytes.empty(); }),
                  blocks_.begin() + block);
    size_ -= count;
    total_ -= removed;
    stale(spot.block);
    compactIfSparse();
}

qint64 RowBytes::sum(int first, int last) const {
    if (last < first)
        return 0;
    // before() clamps at both ends, so a run reaching past the list counts only the rows that
    // exist.
    return before(last + 1) - before(first);
}

void RowBytes::clear() {
    blocks_.clear();
    firstRow_.clear();
    bytesBefore_.clear();
    staleFrom_ = 0;
    size_ = 0;
    total_ = 0;
}

void RowBytes::compactIfSparse() {
    // Removals leave blocks thinner; once they are mostly air, pack the rows again.
    const size_t needed = size_t(size_ / kBlockRows + 1);
    // 5,000 rows need 10 blocks, so packing starts at 41; lists of up to 8 blocks are left alone.
    if (blocks_.size() <= 8 || blocks_.size() <= 4 * needed)
        return;
    std::vector<qint64> all;
    all.reserve(size_t(size_));
    for (const Block& block : blocks_)
        all.insert(all.end(), block.bytes.begin(), block.bytes.end());
    clear();
    insert(0, int(all.size()), [&all](int k) { return all[size_t(k)]; });
}
