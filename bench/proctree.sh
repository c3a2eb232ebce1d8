# Process-tree figures from /proc, shared by the benchmark scripts (sourced).

# PID and its descendants, one a line.
proctree() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            keep[root] = 1; grew = 1
            while (grew) { grew = 0; for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; grew = 1 } }
            for (p in keep) print p
        }'
}

# "pid ns": scheduler run time of every thread of PID's tree.
proctreens() {
    local p t total ns rest
    for p in $(proctree "$1"); do
        total=0
        for t in /proc/"$p"/task/*/schedstat; do
            read -r ns rest <"$t" 2>/dev/null && total=$((total + ns))
        done
        echo "$p $total"
    done
}

# CPU of PID's tree over SECONDS, in % of one core; DIR holds the two samples.
proctreecpu() { # pid seconds dir
    local t0 t1
    t0=$(date +%s%N); proctreens "$1" >"$3/cpu.a"
    sleep "$2"
    t1=$(date +%s%N); proctreens "$1" >"$3/cpu.b"
    awk -v t=$((t1 - t0)) 'NR == FNR { a[$1] = $2; next }
        ($1 in a) && $2 >= a[$1] { d += $2 - a[$1] }
        END { printf "%.2f\n", d / t * 100 }' "$3/cpu.a" "$3/cpu.b"
}
