#!/usr/bin/env python3
"""Counts words."""
import sys


def main():
    counts = {}
    for line in sys.stdin:
        for word in line.split():
            counts[word] = counts.get(word, 0) + 1
    print(len(counts))


main()
