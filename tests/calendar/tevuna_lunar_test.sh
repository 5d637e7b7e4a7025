#!/bin/sh
# tevuna-lunar as a user runs it: columns and texts of known dates, and refusals.
tool="$1"
failures=0
check() { # description, expected, actual
    if [ "$2" != "$3" ]; then
        printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}
tab=$(printf '\t')
# The user's schedule file lives in the application folder: a fresh one, empty at first.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export TEVUNA_HOME="$home"

out=$("$tool" 2024-02-09 2024-02-10)
check "exit status of a good range" 0 $?
check "header" "date${tab}lunar_year${tab}lunar_month${tab}leap${tab}lunar_day${tab}month_name${tab}day_name${tab}year_gz${tab}month_gz${tab}day_gz${tab}animal${tab}term${tab}constellation${tab}festivals${tab}era${tab}rest${tab}yi${tab}ji${tab}chong${tab}sha${tab}zhishen${tab}jianchu${tab}xiu${tab}pengzu${tab}xishen${tab}fushen${tab}caishen" "$(echo "$out" | sed -n 1p)"
check "除夕 2024" "2024-02-09${tab}2023${tab}12${tab}0${tab}30${tab}腊月${tab}三十${tab}甲辰${tab}丙寅${tab}癸卯${tab}兔${tab}-${tab}宝瓶${tab}除夕${tab}-${tab}-" "$(echo "$out" | sed -n 2p | cut -f1-16)"
check "春节 2024" "2024-02-10${tab}2024${tab}1${tab}0${tab}1${tab}正月${tab}初一${tab}甲辰${tab}丙寅${tab}甲辰${tab}龙${tab}-${tab}宝瓶${tab}春节${tab}-${tab}休" "$(echo "$out" | sed -n 3p | cut -f1-16)"
check "almanac of 春节 2024" "嫁娶 开光 求嗣 会亲友 安床 牧养 塑绘 针灸${tab}入宅 移徙 出火 分居 安香 作灶 开市 交易 立券 安葬 动土 伐木${tab}狗（戊戌）${tab}南${tab}金匮${tab}满${tab}氐${tab}甲不开仓财物耗散 辰不哭泣必主重丧${tab}东北${tab}正北${tab}东北" "$(echo "$out" | sed -n 3p | cut -f17-)"
check "one line per date" 3 "$(echo "$out" | wc -l | tr -d ' ')"

check "leap month and a Gregorian festival with a term" \
    "2020-06-21${tab}2020${tab}5${tab}0${tab}1${tab}五月${tab}初一${tab}庚子${tab}壬午${tab}乙未${tab}鼠${tab}夏至${tab}双子${tab}父亲节${tab}-${tab}-" \
    "$("$tool" 2020-06-21 | sed -n 2p | cut -f1-16)"
check "no 忌 listed" "-${tab}兔（己卯）" "$("$tool" 1901-01-07 | sed -n 2p | cut -f18,19)"
# The almanac is there for every day of the engine, its ends and the Julian days too: 27
# columns, 冲 to 财神 never "-".
for args in "-0849-01-01 -0849-01-03" "1582-10-04 1582-10-15" "2100-12-29 2100-12-31"; do
    # shellcheck disable=SC2086
    check "almanac of $args" ok "$("$tool" $args | sed 1d | awk -F "$tab" '
        NF != 27 { bad = 1 } { for (i = 19; i <= 27; i++) if ($i == "-" || $i == "") bad = 1 }
        END { print bad ? "missing" : "ok" }')"
done
check "2025-04-27 is 三月三十" "三月${tab}三十" "$("$tool" 2025-04-27 | sed -n 2p | cut -f6,7)"
check "era by the lunar year" "[清]德宗 载湉 光绪25年" "$("$tool" 1900-01-10 | sed -n 2p | cut -f15)"
check "negative years" "-0849-01-21" "$("$tool" -0849-01-21 | sed -n 2p | cut -f1)"

# Ranges walk real days: Julian leap days are there, the ten days of October 1582 and year 0
# are not, and each lunar day follows the one before (or a new month starts).
lunar_days_follow() {
    sed 1d | cut -f5 | awk '$1 !~ /^[0-9]+$/ || (NR > 1 && $1 != prev + 1 && $1 != 1) { broken = 1 }
                            { prev = $1 } END { print broken ? "broken" : "continuous" }'
}
for range in "1500-02-28 1500-03-01|1500-02-28 1500-02-29 1500-03-01" \
             "1582-10-04 1582-10-15|1582-10-04 1582-10-15" \
             "-0001-12-31 0001-01-01|-0001-12-31 0001-01-01" \
             "-0001-02-28 -0001-03-01|-0001-02-28 -0001-02-29 -0001-03-01"; do
    args=${range%%|*}
    # shellcheck disable=SC2086
    out=$("$tool" $args)
    check "exit status of $args" 0 $?
    check "dates of $args" "${range#*|}" "$(echo "$out" | sed 1d | cut -f1 | tr '\n' ' ' | sed 's/ $//')"
    check "lunar days of $args" continuous "$(echo "$out" | lunar_days_follow)"
done
# Across the end of the tables into the computed years, and the last day.
check "2100-12-20 to 2101-02-10" continuous "$("$tool" 2100-12-20 2101-02-10 | lunar_days_follow)"
check "2101 春节 computed" "2101-01-29${tab}2101${tab}1${tab}0${tab}1${tab}正月${tab}初一" \
    "$("$tool" 2101-01-29 | sed -n 2p | cut -f1-7)"
check "the last day" "2500-12-31${tab}2500${tab}11${tab}0${tab}10" "$("$tool" 2500-12-31 | sed -n 2p | cut -f1-5)"
check "1901-2100 in one run" 73050 "$("$tool" 1901-01-01 2100-12-31 | wc -l | tr -d ' ')"

for args in "" "2024-02-30" "2024-13-01" "2024-1-01" "24-01-01" "2024-01-01x" "0000-01-01" \
            "-0000-01-01" "2501-01-01" "-0850-12-31" "1900-02-29" "1500-02-30" "1582-10-05" \
            "1582-10-10" "1582-10-14" "1582-10-01 1582-10-10" "2024-01-02 2024-01-01" \
            "1700-01-01 2100-12-31" "2024-01-01 2024-01-02 2024-01-03"; do
    # shellcheck disable=SC2086
    err=$("$tool" $args 2>&1 >/dev/null)
    status=$?
    check "exit status for '$args'" 2 "$status"
    check "one-line message for '$args'" 1 "$(printf '%s\n' "$err" | wc -l | tr -d ' ')"
done

# The Spring Festival periods of the State Council's notices: the days off, then the make-up
# workdays around them.
rest_days() { # from to: the dates of the range marked 休, then those marked 班
    out=$("$tool" "$1" "$2")
    rest=$(echo "$out" | awk -F "$tab" '$16 == "休" { printf "%s ", $1 }' | sed 's/ $//')
    work=$(echo "$out" | awk -F "$tab" '$16 == "班" { printf "%s ", $1 }' | sed 's/ $//')
    echo "$rest | $work"
}
check "春节 2024" "2024-02-10 2024-02-11 2024-02-12 2024-02-13 2024-02-14 2024-02-15 2024-02-16 2024-02-17 | 2024-02-04 2024-02-18" "$(rest_days 2024-02-01 2024-02-29)"
check "春节 2025" "2025-01-28 2025-01-29 2025-01-30 2025-01-31 2025-02-01 2025-02-02 2025-02-03 2025-02-04 | 2025-01-26 2025-02-08" "$(rest_days 2025-01-20 2025-02-15)"
check "春节 2026" "2026-02-15 2026-02-16 2026-02-17 2026-02-18 2026-02-19 2026-02-20 2026-02-21 2026-02-22 2026-02-23 | 2026-02-14 2026-02-28" "$(rest_days 2026-02-01 2026-02-28)"
check "an ordinary weekend is no rest day of the schedule" "-" "$("$tool" 2026-03-07 | sed -n 2p | cut -f16)"

# The user's own file, in GBK as the program writes it: a year the table does not know, an
# override of a shipped day (later lines win), and a malformed line that is named and skipped.
mkdir -p "$home/Data"
printf '# 2027\r\n20270211,休,春节\r\n20270220,班,春节\r\n20260214,班,春节\r\n20260214,休,改\r\n2027021,休,坏\r\n' |
    iconv -f UTF-8 -t GBK > "$home/Data/Holidays.ini"
err=$("$tool" 2027-02-11 2>&1 >/dev/null)
check "exit status with a malformed line" 0 $?
check "the malformed line is named" 1 "$(printf '%s\n' "$err" | grep -c '第 6 行')"
check "a year added by the user" "休" "$("$tool" 2027-02-11 2>/dev/null | sed -n 2p | cut -f16)"
check "a workday added by the user" "班" "$("$tool" 2027-02-20 2>/dev/null | sed -n 2p | cut -f16)"
check "the later line wins over the shipped day" "休" "$("$tool" 2026-02-14 2>/dev/null | sed -n 2p | cut -f16)"

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "tevuna-lunar: all checks passed"
