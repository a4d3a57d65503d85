// The pictures of the account check dialog and the lobby screen: one name
// row each (image name and size per display mode). Pictures another table
// already names and writes are marked shared.
#pragma once

#include "ui/ui_resources.h"

enum NetworkPicture {
    kPicCheckUserBackground,
    kPicCheckUser,
    kPicCheckUserMessage,
    kPicOpenListBackdrop,
    kPicOpenList,
    kPicOpenInfoBackdrop,
    kPicOpenInfoFrame,
    kPicOpenButtonBackdrop,
    kPicOpenButtonHighlight,
    kPicOpenRefresh,
    kPicOpenJoin,
    kPicOpenPlayers,
    kPicOpenHost,
    kPicOpenNews,
    kPicOpenBack,
    kPicOpenHeader0,
    kPicOpenHeader1,
    kPicOpenHeader2,
    kPicOpenHeader3,
    kPicOpenHeader4,
    kPicOpenHeader5,
    kPicOpenHeader6,
    kPicOpenArrowUp,
    kPicOpenArrowDown,
    kPicLobbyAskBackground,
    kPicLobbyAsk,
    kPicPromptHighlight,
    kPicPromptCancel,
    kPicPromptOk,
    // Named by other screens' tables too.
    kPicNetQuizHighlight,
    kPicNetQuizNo,
    kPicNetQuizYes,
    kPicNetThumb,
    kPicNetScrollFrame,
    kPicNetworkCount
};

struct NetworkPictureRow {
    NameRow row;
    int cells;    // cells stacked in the picture: 4 for anything shown as a button
    bool shared;  // written with another table's pictures
};

const NetworkPictureRow& NetworkPictureEntry(int picture);
// Entry `mode` (1..3) of a picture's row.
const NameRowEntry& NetworkPick(int picture, int mode);
