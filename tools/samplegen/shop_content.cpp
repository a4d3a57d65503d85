// The shop table of the game database: shop 1 is the villager's of chapter 1
// (both weapons, the robe, the shoes and the three potions), shop 2 sells
// only potions. Each row lists up to ten (item type, item id) pairs in cells
// 1..20; an unused pair is 0 0.
#include <string>
#include <utility>
#include <vector>

#include "tools/samplegen/sample.h"

namespace samplegen {
namespace {

std::string ShopLine(const std::vector<std::pair<int, int>>& goods) {
    std::string s;
    for (int k = 0; k < 11; ++k) {
        const bool used = k < static_cast<int>(goods.size()) && k < 10;
        if (k > 0) s += '\t';
        s += used ? std::to_string(goods[static_cast<size_t>(k)].first) : "0";
        s += '\t';
        s += used ? std::to_string(goods[static_cast<size_t>(k)].second) : "0";
    }
    return s + "\r\n";
}

}  // namespace

void WriteShopContent(SampleContext& ctx) {
    std::string s = "# Shop\r\n# -\r\n# -\r\n# -\r\n";
    s += ShopLine({{1, 2}, {3, 3}, {12, 10}, {13, 11}, {20, 2}, {20, 3}, {20, 4}});
    s += ShopLine({{20, 2}, {20, 3}, {20, 4}});
    ctx.AddPackText("dat001", "shop.txt", s + "Endoffile ");
}

}  // namespace samplegen
