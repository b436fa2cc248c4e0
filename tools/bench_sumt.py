#!/usr/bin/python3
"""Trees per second of Sumt on samples of 100-taxon trees.

Run from the repository root after a build, with /usr/bin/python3:

    tools/bench_sumt.py [BUILD_DIR]     (default build)

Two kinds of sample, written into a temporary folder as tree files with a
translate table and branch lengths: "concentrated" trees take one of ten
random topologies, "diffuse" trees are each a random topology, so nearly
every branch is a partition of its own. For each kind the script times
Sumt on 10,000 trees and on 1,000 to 16,000 trees (doubling), taking the
time of the program without the Sumt from each run, and prints the trees
per second and the exponent b of time = a * trees^b fitted over the
doublings (1 means Sumt grows linearly with the number of trees).
"""
import math
import os
import random
import subprocess
import sys
import tempfile
import time

TAXA = 100
REPEATS = 3


def random_topology(rng):
    nodes = [str(k + 1) for k in range(TAXA)]
    while len(nodes) > 3:
        a = nodes.pop(rng.randrange(len(nodes)))
        b = nodes.pop(rng.randrange(len(nodes)))
        nodes.append("(%s,%s)" % (a, b))
    return "(%s,%s,%s)" % tuple(nodes)


def with_lengths(topology, rng):
    out = []
    for i, c in enumerate(topology):
        out.append(c)
        if (c.isdigit() and (i + 1 == len(topology) or not topology[i + 1].isdigit())) or c == ")":
            if i + 1 < len(topology):
                out.append(":%f" % rng.uniform(0.001, 0.2))
    return "".join(out)


def write_sample(path, kind, trees, rng):
    topologies = [random_topology(rng) for _ in range(10)]
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin trees;\n   translate\n")
        for k in range(TAXA):
            f.write("      %d t%d%s\n" % (k + 1, k + 1, ";" if k + 1 == TAXA else ","))
        for n in range(trees):
            topology = rng.choice(topologies) if kind == "concentrated" else random_topology(rng)
            f.write("   tree rep.%d = %s;\n" % (n + 1, with_lengths(topology, rng)))
        f.write("end;\n")


def write_matrix(path):
    with open(path, "w") as f:
        f.write("#NEXUS\nbegin data;\ndimensions ntax=%d nchar=1;\nformat datatype=dna;\nmatrix\n" % TAXA)
        for k in range(TAXA):
            f.write("t%d A\n" % (k + 1))
        f.write(";\nend;\n")


def run(program, folder, commands):
    start = time.perf_counter()
    subprocess.run([program], input=commands, cwd=folder, stdout=subprocess.DEVNULL, text=True)  # exits 1 after Quit
    return time.perf_counter() - start


def sumt_seconds(program, folder, tree_file):
    best = None
    for _ in range(REPEATS):
        for name in ("data.nex.parts", "data.nex.con", "data.nex.trprobs"):
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
        base = run(program, folder, "execute data.nex\nquit\n")
        full = run(program, folder, "execute data.nex\nsumt filename=%s\nquit\n" % tree_file)
        seconds = max(full - base, 1e-6)
        best = seconds if best is None else min(best, seconds)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    program = os.path.abspath(os.path.join(build, "quorlin"))
    rng = random.Random(20240607)
    with tempfile.TemporaryDirectory() as folder:
        write_matrix(os.path.join(folder, "data.nex"))
        for kind in ("concentrated", "diffuse"):
            write_sample(os.path.join(folder, "s10000.t"), kind, 10000, rng)
            seconds = sumt_seconds(program, folder, "s10000.t")
            print("%-12s 100 taxa x 10000 trees: %.3f s, %.0f trees per second" % (kind, seconds, 10000 / seconds))
            sizes = [1000, 2000, 4000, 8000, 16000]
            times = []
            for n in sizes:
                write_sample(os.path.join(folder, "s%d.t" % n), kind, n, rng)
                times.append(sumt_seconds(program, folder, "s%d.t" % n))
                print("%-12s %6d trees: %.3f s" % (kind, n, times[-1]))
            xs = [math.log(n) for n in sizes]
            ys = [math.log(t) for t in times]
            mx = sum(xs) / len(xs)
            my = sum(ys) / len(ys)
            slope = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sum((x - mx) ** 2 for x in xs)
            print("%-12s growth exponent over 1000..16000 trees: %.2f" % (kind, slope))


if __name__ == "__main__":
    main()
