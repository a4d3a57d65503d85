// The pictures of the exchange window (shop and trade) and of the trade
// dialogs (request set and money amount dialog): one name row each (image
// name and size per display mode).
#pragma once

#include "ui/ui_resources.h"

enum ExchangePicture {
    // Exchange window.
    kPicShopBackground,
    kPicShopPanel,
    kPicShopHover,
    kPicShopOk,
    kPicShopCancel,
    kPicShopListPanel,
    kPicShopThumb,
    // Trade request set.
    kPicTradeRequestBackground,
    kPicTradeRequest,
    kPicTradeGrey,
    kPicTradeDecline,
    kPicTradeAccept,
    kPicTradeListBackground,
    kPicTradeNoticeBackground,
    kPicTradeDeclined,
    kPicTradeUnavailable,
    kPicTradeWaiting,
    // Money amount dialog.
    kPicAmountBackground,
    kPicAmount,
    kPicAmountArrowUp,
    kPicAmountArrowDown,
    kPicAmountGrey,
    kPicAmountCancel,
    kPicAmountTake,
    kPicExchangeCount
};

struct ExchangePictureRow {
    NameRow row;
    int cells;    // cells stacked in the picture: 4 for anything shown as a button
    bool shared;  // other windows use the same picture and write it
};

const ExchangePictureRow& ExchangePictureEntry(int picture);
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& ExchangePick(int picture, int mode);
