/*
 * Holds the one definition of the bot first-name table, which the header only declares so that
 * including files share a single array.
 */
#include "game/config/ks_GameTexts.h"

namespace zorn::game {

// The size 87 is written both here and in the declaration, and the two must agree. Nine rows of
// nine and one of six fill it; removing a name without lowering the size would leave an empty view
// at the end.
const std::array<std::string_view, 87> ks_GameTexts::RandomNames = {
    "John",    "William", "Michael", "Jason",  "Aaron",  "Angie",  "Bella",   "Carlos", "Dana",
    "Elias",   "Fiona",   "Gavin",   "Hana",   "Ivan",   "Jade",   "Kai",     "Lena",   "Marco",
    "Nora",    "Oscar",   "Pia",     "Quinn",  "Rosa",   "Sam",    "Tara",    "Umar",   "Vera",
    "Wade",    "Xena",    "Yusuf",   "Zoe",    "Alba",   "Boris",  "Cleo",    "Dario",  "Edda",
    "Felix",   "Greta",   "Hugo",    "Iris",   "Jonas",  "Kira",   "Lars",    "Maya",   "Nils",
    "Olga",    "Pablo",   "Rhea",    "Sven",   "Tilda",  "Uwe",    "Vito",    "Wanda",  "Yara",
    "Zeno",    "Anton",   "Bruno",   "Chloe",  "Dmitri", "Elena",  "Frank",   "Gina",   "Henry",
    "Ines",    "Jamal",   "Karen",   "Leo",    "Mila",   "Noah",   "Omar",    "Petra",  "Rafael",
    "Sofia",   "Theo",    "Ursula",  "Viktor", "Willa",  "Ximena", "Yannick", "Zara",   "Arlo",
    "Beatriz", "Cyrus",   "Della",   "Emil",   "Flora",  "Gustav",
};

}  // namespace zorn::game
