#!/bin/busybox sh
# The emulated AVX-512 PC's first process: runs /job/run.sh when the
# processor has what the AVX-512 paths need, reports its exit code on the
# serial console, and powers the PC off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
if grep -qw avx512f /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo; then
  cd /job && sh ./run.sh
  status=$?
else
  echo "CONETOOLS-PC the emulated processor shows no AVX-512F and AVX-512VL"
  status=125
fi
echo "CONETOOLS-PC exit $status"
# Lets the serial port drain before the power goes.
sleep 1
poweroff -f
