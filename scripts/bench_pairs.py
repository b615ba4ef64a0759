"""Two ways of doing one thing timed in turn (A B A B ...) and compared pair by pair.

A shared machine's speed drifts during a run; a ratio taken within each pair of neighbouring
runs keeps its meaning where a ratio of two medians would not.
"""
import os
import statistics

# At least 15 pairs, more when BENCH_PAIRS asks.
PAIRS = max(15, int(os.environ.get("BENCH_PAIRS", 15)))


def alternate(run_a, run_b, pairs=PAIRS):
    """Each function's figures (say, milliseconds), called in turn `pairs` times."""
    a, b = [], []
    for _ in range(pairs):
        a.append(run_a())
        b.append(run_b())
    return a, b


def compare(a, b):
    """The medians and mins of both, and the pairwise ratio a/b: its min and median."""
    ratios = [x / y for x, y in zip(a, b) if y > 0]
    return {
        "median": statistics.median(a), "min": min(a),
        "peer_median": statistics.median(b), "peer_min": min(b),
        "ratio_min": min(ratios), "ratio_median": statistics.median(ratios), "pairs": len(ratios),
    }


def line(what, figures, peer, unit="ms", digits=2):
    """One printed line: ours, the peer's, and the pairwise ratio."""
    f = lambda v: f"{v:.{digits}f}"
    return (f"{what}: {f(figures['median'])} {unit} median (min {f(figures['min'])}); {peer}: "
            f"{f(figures['peer_median'])} {unit} (min {f(figures['peer_min'])}); ratio pair by "
            f"pair over {figures['pairs']} pairs: median {figures['ratio_median']:.2f}x, "
            f"min {figures['ratio_min']:.2f}x")
