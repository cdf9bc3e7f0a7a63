/*
 * Splits an amount of coins into pieces and runs one tween sequence for each: wait, take off,
 * scatter, fly, land. The sequences share one heap copy of the flight, because they go on after
 * Play has returned. Only the piece marked last triggers the completion; an amount that gives no
 * pieces goes straight to it.
 */
#include "game/ui/CoinFly.h"

#include "engine/tween/Tween.h"
#include "game/sound/SoundManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace Wrenfold::Brimstack::UI {

using namespace engine;

std::vector<CoinFly::Piece> CoinFly::Pieces(int coins) {
    std::vector<Piece> pieces;
    if (coins <= 0)
        return pieces;
    int size = coins <= 1500 ? 10 : 25;
    // A huge booking flies in bigger pieces: never more than MaxPieces of them.
    const std::int64_t least = (std::int64_t{coins} + MaxPieces - 2) / (MaxPieces - 1);
    // least is coins / 199 rounded up, which leaves room for a remainder piece within the 200. The
    // 64-bit sum cannot overflow near the int limit. For 5000 coins least is 26, which gives 192
    // pieces of 26 and one of 8.
    size = static_cast<int>(std::max<std::int64_t>(size, least));
    const int n = coins / size;
    const int rest = coins - n * size;
    pieces.reserve(static_cast<std::size_t>(n) + 1);
    for (int k = 1; k <= n - 1; ++k)
        pieces.push_back({k, size, k % 2 == 0, false});
    // 25 coins give 10, 10 and 5, and only the 5 has a sound and is marked last. 7 coins make n
    // zero, so the remainder is the single piece.
    if (rest > 0) {
        if (n >= 1)
            pieces.push_back({n, size, false, false});
        pieces.push_back({n + 1, rest, true, true});
    } else {
        pieces.push_back({n, size, true, true});
    }
    return pieces;
}

void CoinFly::Play(Behaviour& owner, int coins, Flight flight) {
    auto shared = std::make_shared<Flight>(std::move(flight));
    std::vector<Piece> pieces = Pieces(coins);
    if (pieces.empty()) {
        tween::DelayedCall(shared->timings.completeDelay, [shared] {
            if (shared->onComplete)
                shared->onComplete();
        }).BindTo(owner);
        return;
    }
    Ref<Behaviour> self(&owner);
    for (const Piece& p : pieces) {
        GameObject* coin = shared->coinPrefab ? Instantiate(*shared->coinPrefab, shared->parent)
                                              : CreateObject("Coin", shared->parent);
        Transform& t = coin->transform();
        t.SetPositionAndRotation(shared->from, math::Identity());
        // Braces: the two draws are taken in order on every compiler (a call's arguments are not).
        Vec3 scatter = shared->from + Vec3{static_cast<float>(Random::Range(-64, 64)),
                                           static_cast<float>(Random::Range(-64, 64)), 0.0f};
        Ref<GameObject> piece(coin);
        // The two moves take equally long for each piece, so the start delay alone sets the
        // landing order and the highest index lands last.
        tween::NewSequence()
            .AppendInterval(static_cast<float>(p.index) * shared->timings.step)
            .AppendCallback([shared, p] {
                if (shared->onTakeOff)
                    shared->onTakeOff(p.amount);
                if (p.sound) {
                    if (auto* sounds = Utilities::Sound::SoundManager::Instance())
                        sounds->PlayRandomSound("coin");
                }
            })
            .Append(tween::Move(t, scatter, shared->timings.scatter))
            .Append(tween::Move(t, shared->to, shared->timings.fly))
            .AppendCallback([shared, p, piece, self] {
                if (GameObject* o = piece.get())
                    Destroy(*o);
                // Runs before the completion is scheduled, so a receiver that adds up the amounts
                // has the full sum by then.
                if (shared->onLand)
                    shared->onLand(p.amount);
                if (p.last && self) {
                    // Bound to the owner rather than to the coin, which was destroyed just above.
                    // If the owner is gone, no completion follows.
                    tween::DelayedCall(shared->timings.completeDelay, [shared] {
                        if (shared->onComplete)
                            shared->onComplete();
                    }).BindTo(self.get());
                }
            })
            .BindTo(coin);
    }
}

}  // namespace Wrenfold::Brimstack::UI
