// A cache of answers with a size cap and a maximum age, shared by several
// threads: lookups take the lock shared (their recency stamp is atomic), inserts
// take it exclusive. When full, expired entries go first, then the least
// recently used ones.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace NGoogleApi {

struct SCacheLimits {
  std::size_t nMaxEntries = 1000;     // 0: nothing is kept
  std::chrono::seconds maxAge{3600};  // 0: entries never expire
};

template <class TValue>
class CBoundedCache {
 public:
  using Clock = std::chrono::steady_clock;
  using FnNow = std::function<Clock::time_point()>;

  explicit CBoundedCache(SCacheLimits limits = {}, FnNow fnNow = {})
      : m_limits(limits), m_fnNow(fnNow ? std::move(fnNow) : FnNow([] { return Clock::now(); })) {}

  // A copy of the value under sKey, unless it is missing or too old.
  std::optional<TValue> oFind(const std::string& sKey) const {
    const Clock::time_point now = m_fnNow();
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_map.find(sKey);
    if (it == m_map.end() || bExpired(it->second, now)) return std::nullopt;
    it->second.nLastUsed.store(++m_nUseCounter, std::memory_order_relaxed);
    return it->second.value;
  }

  void Insert(const std::string& sKey, TValue value) {
    if (m_limits.nMaxEntries == 0) return;
    const Clock::time_point now = m_fnNow();
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_map.find(sKey);
    if (it == m_map.end()) {
      MakeRoom(now);
      it = m_map.try_emplace(sKey).first;
    }
    it->second.value = std::move(value);
    it->second.stored = now;
    it->second.nLastUsed.store(++m_nUseCounter, std::memory_order_relaxed);
  }

  std::size_t nSize() const {
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_map.size();
  }

 private:
  struct SEntry {
    TValue value{};
    Clock::time_point stored{};
    mutable std::atomic<std::uint64_t> nLastUsed{0};
  };

  using TMap = std::unordered_map<std::string, SEntry>;

  bool bExpired(const SEntry& e, Clock::time_point now) const {
    return m_limits.maxAge.count() > 0 && now - e.stored >= m_limits.maxAge;
  }

  // Called with the lock held exclusively, before adding one entry. A full
  // cache drops its expired entries, then the least recently used sixteenth,
  // so that the scan is paid once per many inserts.
  void MakeRoom(Clock::time_point now) {
    if (m_map.size() < m_limits.nMaxEntries) return;
    for (auto it = m_map.begin(); it != m_map.end();) {
      it = bExpired(it->second, now) ? m_map.erase(it) : std::next(it);
    }
    if (m_map.size() < m_limits.nMaxEntries) return;
    std::vector<std::pair<std::uint64_t, typename TMap::iterator>> aByUse;
    aByUse.reserve(m_map.size());
    for (auto it = m_map.begin(); it != m_map.end(); ++it)
      aByUse.emplace_back(it->second.nLastUsed.load(std::memory_order_relaxed), it);
    std::size_t nDrop = std::max<std::size_t>(1, m_limits.nMaxEntries / 16);
    nDrop = std::min(nDrop + m_map.size() - m_limits.nMaxEntries, aByUse.size());
    auto byStamp = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::nth_element(aByUse.begin(), aByUse.begin() + static_cast<std::ptrdiff_t>(nDrop - 1), aByUse.end(),
                     byStamp);
    for (std::size_t i = 0; i < nDrop; ++i) m_map.erase(aByUse[i].second);
  }

  SCacheLimits m_limits;
  FnNow m_fnNow;
  mutable std::shared_mutex m_mutex;
  mutable std::atomic<std::uint64_t> m_nUseCounter{0};
  TMap m_map;
};

}  // namespace NGoogleApi
