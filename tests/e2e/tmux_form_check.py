"""The entry form as tmux shows it: the field cursor in the 256-colour palette's yellow on
brown, and in a pane of 24 rows the form's last rows at the bottom.

Arguments: the pane captured with `capture-pane -e`, and the pane's rows.
"""
import sys

from tmux_pane import read_pane, text_of

path, rows = sys.argv[1], int(sys.argv[2])
grid = read_pane(path)
name_row = grid[11]
text = text_of(name_row)
failures = []
at = text.find("Your name:") + len("Your name:")
_, fg, bg = name_row[at]
if (fg, bg) != (("256", 227), ("256", 130)):
    failures.append(f"the cursor cell is {fg} on {bg}, not 256:227 on 256:130 (yellow on brown)")
if rows == 24:
    # Rows 20-22 are blank; one of them is left out, and "Help: F1" is the last but one.
    plain = [text_of(row) for row in grid[:rows]]
    if "Help: F1" not in plain[22] or not plain[23].startswith("\u255a"):
        failures.append("the rows below the form's fields are not the last ones:\n" +
                        "\n".join(plain))
if failures:
    print(*failures, sep="\n", file=sys.stderr)
    sys.exit(1)
