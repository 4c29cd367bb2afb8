#!/bin/busybox sh
# First stage of the emulated 32-bit PC: load the drivers for the virtio disk
# and ext4 (the kernel has them as modules), mount the root file system and
# hand over to the guest's own init.
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t devtmpfs dev /dev
for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk \
              crc16 mbcache jbd2 crc32c_generic ext4; do
  [ -e /modules/$module.ko ] && /bin/busybox insmod /modules/$module.ko
done
tries=0
while [ ! -b /dev/vda ] && [ $tries -lt 50 ]; do /bin/busybox sleep 0.1; tries=$((tries + 1)); done
/bin/busybox mkdir -p /newroot
if ! /bin/busybox mount -t ext4 /dev/vda /newroot; then
  echo "CONETOOLS-PC no root file system"
  /bin/busybox poweroff -f
fi
/bin/busybox umount /proc
/bin/busybox umount /dev
exec /bin/busybox switch_root /newroot /sbin/conetools-init
