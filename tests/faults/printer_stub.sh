#!/bin/sh
# A print program for the fault tests, in one of three ways of getting stuck. It
# leaves its process id in FOLDER/pid and what it received in FOLDER/job; a job it
# got whole, to the end of its input, it hands on as a spooler would: job becomes
# done.
#   stall   takes the first 1000 bytes, then reads no more and never ends while
#           the program that prints is there; once it is gone, takes what it got
#           as the whole job and hands it on, as a spooler that sees the end of
#           its input would (a program ended with its job cut never gets there)
#   linger  takes the whole job and hands it on, then never ends
# Usage: printer_stub.sh MODE FOLDER
mode=$1
folder=$2
echo $$ >"$folder/pid"
case $mode in
  stall)
    head -c 1000 >"$folder/job"
    while kill -0 "$PPID" 2>/dev/null; do sleep 0.05; done
    mv "$folder/job" "$folder/done"
    exit 0
    ;;
  linger)
    cat >"$folder/job" && mv "$folder/job" "$folder/done"
    ;;
esac
exec sleep 1000
