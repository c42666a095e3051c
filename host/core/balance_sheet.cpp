/*
 * Keeps three records behind one mutex: a count for each kind and key now held, a running total of
 * acquisitions by kind, and a list of fault texts. Acquire raises both counts while Release lowers
 * only the held one, so Acquired() still tells how often a kind was taken after everything went
 * back.
 */
#include "core/balance_sheet.h"

namespace pilo {

void BalanceSheet::Acquire(const std::string& kind, const std::string& key)
{
    std::lock_guard lock(mutex_);
    ++held_[{kind, key}];
    ++acquired_[kind];
}

void BalanceSheet::Release(const std::string& kind, const std::string& key)
{
    std::lock_guard lock(mutex_);
    auto it = held_.find({kind, key});
    if (it == held_.end() || it->second <= 0) {
        faults_.push_back("released " + kind + " '" + key + "' that was not held");
        return;
    }
    // The entry goes when its count reaches zero, since Clean() tests for an empty map: two
    // acquires and one release report x1, a second release leaves no line.
    if (--it->second == 0) held_.erase(it);
}

void BalanceSheet::Fault(const std::string& what)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(what);
}

bool BalanceSheet::Clean() const
{
    std::lock_guard lock(mutex_);
    return held_.empty() && faults_.empty();
}

std::string BalanceSheet::Report() const
{
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& [item, count] : held_)
        out += "outstanding " + item.first + " '" + item.second + "' x" + std::to_string(count) + "\n";
    for (const auto& fault : faults_) out += fault + "\n";
    return out;
}

int BalanceSheet::Outstanding(const std::string& kind) const
{
    std::lock_guard lock(mutex_);
    int total = 0;
    for (const auto& [item, count] : held_)
        if (item.first == kind) total += count;
    return total;
}

int BalanceSheet::Acquired(const std::string& kind) const
{
    std::lock_guard lock(mutex_);
    auto it = acquired_.find(kind);
    return it == acquired_.end() ? 0 : it->second;
}

void BalanceSheet::Reset()
{
    std::lock_guard lock(mutex_);
    held_.clear();
    acquired_.clear();
    faults_.clear();
}

}  // namespace pilo
