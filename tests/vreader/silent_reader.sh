#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Stands in for telvorin-vreader in the fixture tests: it runs, takes any
# options, and never connects, so the card never shows up.
exec sleep 60
