// Feeds cls_vypocet from stdin, one flat per line, and prints what it returns, so that a script
// with its own exact arithmetic can check the results.
//
// Input line: year code rent area target; "-" leaves that value as it was set before.
// Output line: code-result|vypocet-result|rate|percent|per-m2|new-rate|new-rent
// ("OVERFLOW" in place of the vypocet result when the computation threw).
#include "register/cls_vypocet.h"
#include "xbase/error.h"

#include <iostream>
#include <sstream>
#include <string>

int main()
{
    reg::cls_vypocet v;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string f[5];
        for (auto& s : f)
            in >> s;
        auto num = [](const std::string& s) { return *xb::Decimal::parse(std::string_view(s)); };
        QString codeResult;
        if (f[0] != "-")
            v.nastav_rok(num(f[0]));
        if (f[1] != "-")
            codeResult = v.nastav_zaokrouhleni(num(f[1]));
        if (f[2] != "-")
            v.nastav_mes_najem(num(f[2]));
        if (f[3] != "-")
            v.nastav_podl_plochu(num(f[3]));
        if (f[4] != "-")
            v.nastav_cil_najem(num(f[4]));
        std::string result;
        try {
            result = v.vypocet().toStdString();
        } catch (const xb::Error&) {
            result = "OVERFLOW";
        }
        std::cout << codeResult.toStdString() << '|' << result << '|' << v.dej_akt_najem().toString() << '|'
                  << v.dej_prirustek_proc().toString() << '|' << v.dej_prirustek_metr().toString() << '|'
                  << v.dej_novou_sazbu().toString() << '|' << v.dej_novy_najem().toString() << '\n';
    }
    return 0;
}
