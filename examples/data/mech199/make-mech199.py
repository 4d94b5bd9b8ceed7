#!/usr/bin/env python3
"""Makes the test mechanism of 199 species from the public data sets GRI-Mech 3.0 and
n-dodecane (Wang, Ra, Jia, Reitz 2014): MEC, THERMO, MOLNEW and the flame keyword file
INP.

    python3 make-mech199.py DATA_DIR OUT_DIR [SPECIES]

DATA_DIR holds THERMO, MOLNEW, gri30/MEC and ndodecane/{MEC,THERMO,MOLNEW}; SPECIES
(default 199, at least 124) makes a smaller variant: the whole mechanism less its last twins
and every reaction that has one of them. See README.md."""
import os
import sys

# Species that get no twin: the hydrogen/oxygen set, CO and CO2, the inert ones.
CORE = {"H", "H2", "O", "O2", "OH", "H2O", "HO2", "H2O2", "CO", "CO2", "N2",
        "AR"}
FUEL = "C12H26"
SUFFIXES = ("Z", "Y")
CAPACITY = 3000  # reactions of a mechanism block that the preprocessor holds
FULL = 199  # species of the whole test mechanism; a smaller variant is a cut of it


def read_mec(path):
    """Cards of the MECHANISM block (each with its '#' lines) and the COLL block's lines."""
    cards, coll, part = [], [], "head"
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("****"):
            continue
        if part == "head":
            if line.startswith("MECHANISM"):
                part = "mech"
        elif part == "mech":
            if line.startswith("END"):
                part = "between"
            elif line.startswith("#"):
                cards[-1].append(line)
            else:
                cards.append([line])
        elif part == "between":
            if line.startswith("COLL"):
                part = "coll"
        elif part == "coll":
            if line.startswith("END"):
                break
            if not line.startswith("TROE"):
                coll.append(line)
    return cards, coll


def fields(card):
    return [card[9 * i:9 * i + 8].strip() for i in range(5)]


def with_fields(card, names):
    out = card
    for i, n in enumerate(names):
        out = out[:9 * i] + n.ljust(8) + out[9 * i + 8:]
    return out


def species(card):
    return [f for f in fields(card) if f and not third_body(f)]


def third_body(f):
    return f == "M" or f.startswith("M(") or f.startswith("M'")


def reversible(card):
    return "=" in [card[9 * i + 8] for i in range(5)]


def key(card, swap=False):
    """The card's reaction: reactants and products as sorted tuples, a third body as M."""
    sides, side = [[], []], 0
    for i, f in enumerate(fields(card)):
        if f:
            sides[side].append("M" if third_body(f) else f)
        if card[9 * i + 8] in "=>":
            side = 1
    a, b = tuple(sorted(sides[0])), tuple(sorted(sides[1]))
    return (b, a) if swap else (a, b)


def label(k):
    """Third-body label k: M(1) .. M(12), then the primed ones, which the preprocessor also takes."""
    return "M(%d)" % k if k <= 12 else "M" + "'" * (k - 12)


def relabel(card, shift):
    names = []
    for f in fields(card):
        if f.startswith("M("):
            f = label(int(f[2:-1]) + shift)
        names.append(f.upper())
    return with_fields(card, names)


def twin_name(n, suffix, taken):
    t = (n if len(n) < 8 else n[:7]) + suffix
    if t in taken:
        raise SystemExit("twin name %s taken" % t)
    return t


def thermo_records(path):
    recs, lines = {}, [l.rstrip("\n") for l in open(path)]
    for i in range(0, len(lines) - 3):
        if lines[i][79:80] == "1" and lines[i + 3][79:80] == "4":
            recs[lines[i][:18].split()[0].upper()] = lines[i:i + 4]
    return recs


def molnew_records(path):
    recs = {}
    for l in open(path):
        l = l.rstrip("\n")
        if len(l) > 20 and l[8:10].strip().isdigit():
            recs[l[:8].strip().upper()] = l
    return recs


def main():
    data, out = sys.argv[1], sys.argv[2]
    want = int(sys.argv[3]) if len(sys.argv) > 3 else 199
    if want > FULL:
        raise SystemExit("species: at most %d" % FULL)
    gri, gri_coll = read_mec(os.path.join(data, "gri30", "MEC"))
    dod, dod_coll = read_mec(os.path.join(data, "ndodecane", "MEC"))
    nlabels = sum(1 for l in gri_coll if l.startswith("M("))
    dod = [[relabel(c[0], nlabels)] + c[1:] for c in dod]
    # A reaction of both sets is kept as GRI-Mech 3.0 has it (either direction).
    gri_keys = set()
    for c in gri:
        gri_keys.add(key(c[0]))
        if reversible(c[0]):
            gri_keys.add(key(c[0], swap=True))
    dropped = [c for c in dod if key(c[0]) in gri_keys]
    merged = gri + [c for c in dod if key(c[0]) not in gri_keys]
    names = []
    for c in merged:
        for s in species(c[0]):
            if s not in names:
                names.append(s)
    if want < len(names):
        raise SystemExit("species: at least %d (the merged mechanism)" % len(names))
    # Twins: the fuel first, then, one at a time, the twin whose reactions (the reverse ones
    # counted) bring the mechanism closest to an even rise from the merged one to CAPACITY
    # reactions at FULL species, never beyond it (ties by name): a first twin (SUFFIXES[0]) of a
    # species or, once it has one, a second (SUFFIXES[1]).
    weight = lambda c: 2 if reversible(c[0]) else 1
    twins = [(FUEL, 0)]

    held = [(set(species(c[0])), weight(c)) for c in merged]  # each card's species, its weight

    def copies(ts):
        total = 0
        for g in range(len(SUFFIXES)):
            have = {n for n, h in ts if h == g}
            total += sum(w for sp, w in held if sp & have)
        return total

    base = sum(weight(c) for c in merged)
    room = max(1, FULL - len(names))
    while len(names) + len(twins) < FULL:
        have = copies(twins)
        target = base + (CAPACITY - base) * (len(twins) + 1) / room
        best = None
        for n in sorted(names):
            if n in CORE:
                continue
            g = sum(1 for t, h in twins if t == n)
            if g >= len(SUFFIXES):
                continue
            more = copies(twins + [(n, g)]) - have
            miss = abs(base + have + more - target)
            if base + have + more <= CAPACITY and (best is None or miss < best[0]):
                best = (miss, (n, g))
        if best is None:
            raise SystemExit("no twin fits within %d reactions" % CAPACITY)
        twins.append(best[1])
    tmap = {}
    taken = set(names)
    for n, g in twins:
        tmap[(n, g)] = twin_name(n, SUFFIXES[g], taken)
        taken.add(tmap[(n, g)])
    twin_cards = []
    for g in range(len(SUFFIXES)):
        have = {n for n, h in twins if h == g}
        for c in merged:
            if set(species(c[0])) & have:
                f = [tmap[(n, g)] if n in have else tmap.get((n, 0), n) for n in fields(c[0])]
                twin_cards.append([with_fields(c[0], f)] + c[1:])
    # A smaller variant: the twins made last are dropped first, each with every card that has it.
    cut = {tmap[t] for t in twins[want - len(names):]}
    twins = twins[:want - len(names)]
    cards = [c for c in merged + twin_cards if not set(species(c[0])) & cut]
    allnames = names + [tmap[t] for t in twins]
    source = {v: n for (n, g), v in tmap.items()}
    nrev = sum(weight(c) for c in cards)

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "MEC"), "w") as f:
        f.write("**** Test mechanism of %d species: GRI-Mech 3.0 and the n-dodecane mechanism\n"
                "**** of Wang, Ra, Jia and Reitz (2014) merged (a reaction of both as GRI-Mech\n"
                "**** 3.0 has it); a twin (name ending in Z, the same data) of %d species with\n"
                "**** a copy of every reaction that has one of them, and a second twin (ending\n"
                "**** in Y) of %d with another copy.\n**** %d cards, %d reactions with the reverse ones.\n"
                "**** Made by make-mech199.py (README.md); units and cards as the two data sets.\n"
                % (len(allnames), sum(1 for t in twins if t[1] == 0), sum(1 for t in twins if t[1] == 1),
                   len(cards), nrev))
        f.write("MECHANISM  test mechanism of %d species\n" % len(allnames))
        for c in cards:
            f.write("\n".join(c) + "\n")
        f.write("END\n\nCOLL\nTROE\n")
        # The efficiencies of the labels that a card uses (a label line, then its values).
        used = {n for c in cards for n in fields(c[0]) if third_body(n)}
        coll = gri_coll + [label(int(l[2:l.index(")")]) + nlabels).ljust(9) + l[9:].upper()
                           if l.startswith("M(") else l for l in dod_coll]
        for i in range(0, len(coll) - 1):
            if coll[i].startswith("M") and coll[i][:9].strip() in used:
                f.write(coll[i] + "\n" + coll[i + 1] + "\n")
        f.write("END\n")

    thermo = thermo_records(os.path.join(data, "THERMO"))
    for n, r in thermo_records(os.path.join(data, "ndodecane", "THERMO")).items():
        thermo.setdefault(n, r)
    molnew = molnew_records(os.path.join(data, "MOLNEW"))
    for n, r in molnew_records(os.path.join(data, "ndodecane", "MOLNEW")).items():
        molnew.setdefault(n, r)
    with open(os.path.join(out, "THERMO"), "w") as f:
        for n in allnames:
            src = source.get(n, n)
            r = thermo[src]
            f.write(n.ljust(18) + r[0][18:] + "\n" + "\n".join(r[1:]) + "\n")
        f.write(" END\n")
    with open(os.path.join(out, "MOLNEW"), "w") as f:
        f.write("-\nSpecies:\n")
        for n in allnames:
            src = source.get(n, n)
            f.write(n.ljust(8) + molnew[src][8:] + "\n")
        f.write("-\nEnd\n")

    # The flame: n-dodecane/air of examples/nc12-air-flame, half of the fuel its twin.
    rows = [allnames[i:i + 7] for i in range(0, len(allnames), 7)]
    fuel = ["%-8s%11s" % (FUEL, "0.5"), "%-8s%11s" % (tmap[(FUEL, 0)], "0.5")] if (FUEL, 0) in twins else \
           ["%-8s%11s" % (FUEL, "1.0")]
    with open(os.path.join(out, "INP"), "w") as f:
        f.write("**** Freely propagating n-dodecane/air flame, phi 1, 1 atm, 400 K, on the test\n"
                "**** mechanism of %d species (half of the fuel its twin); options as\n"
                "**** examples/nc12-air-flame/INP.\n"
                "OPTIONS\n"
                "Impuls -1 Profil  1 Fix    -1 ReGrid  3 PCon    1 Extr    2 T_in    1 \n"
                "Store   1 Convec  1 RevSim  1 \nEND\nGAS PHASE SPECIES\n" % len(allnames))
        for r in rows:
            f.write(" ".join(n.ljust(8) for n in r).rstrip() + "\n")
        f.write("END\nLeft boundary\nP           1.01325\nT             400.0\n" + "\n".join(fuel) +
                "\nO2             18.5\nN2            69.56\nv              0.46\nEND\n"
                "Right boundary\nP           1.01325\nT            2300.0\nCO2        0.126904\n"
                "H2O        0.137479\nN2         0.735617\nEND\n"
                "Conditions\nGE           0.\nNG         100.\nRI           0.\nRO       3.0E-2\n"
                "TE       2.0E-2\nNT          21.\nSTEP     1.0E-7\nAMPL         0.\nSIGM     2.0E-3\n"
                "RMAX     8.0E-3\nWFT          1.\nWFr         0.3\nEND\n")
    print("%d species (%d merged, %d twins), %d cards (%d of n-dodecane kept as GRI-Mech 3.0 has "
          "them), %d reactions with the reverse ones" % (len(allnames), len(names), len(twins), len(cards),
                                                          len(dropped), nrev))


main()
