#pragma once
// The program's pages on the web that its windows open in the desktop's browser.
namespace qx::web {

// The skins page: skins made for the player, to download.
inline constexpr char kSkinsPage[] = "https://velvane.org/skins";

}  // namespace qx::web
