# The recipe of the emulated PC's disk, kernel and initrd, sourced by pc.sh.
# The image is cached under a hash of this file and the two init scripts:
# change any of them and the next run makes the image anew.
packages='wine32,wine,libc-bin,linux-image-686,busybox-static'

# Debian 12 i386 with wine, extracted once: nothing 32-bit runs on this
# machine, so no package script runs; the image step and the PC's first boot
# do their work. Kept apart from the image, by the package list alone, so
# that a change to the scripts does not fetch it again.
extract_packages() {
  local extract=$cache/i386-debian-$(echo "bookworm $packages" | sha256sum | cut -c1-12)
  if [ ! -e "$extract/.complete" ]; then
    local archive
    archive=$(bash "$here/../../scripts/debian_archive.sh")
    echo "i386 PC: fetching Debian 12 i386 with wine into $extract (a few minutes, once)" >&2
    rm -rf "$extract" "$extract.partial"
    mmdebstrap --variant=extract --arch=i386 --mode=root --skip=check/qemu \
        --include='?essential' --include="$packages" \
        --aptopt='Acquire::Check-Valid-Until "false"' \
        --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/locale/*' \
        bookworm "$extract.partial" "deb $archive bookworm main" 2>&1 | sed 's/^/i386 PC: /' >&2
    touch "$extract.partial/.complete"
    mv "$extract.partial" "$extract"
  fi
  echo "$extract"
}

make_image() {
  local stage=$image_dir.partial
  local root=$stage/root
  rm -rf "$stage"
  mkdir -p "$stage"
  local extract
  extract=$(extract_packages)
  cp -a "$extract" "$root"
  rm -f "$root/.complete"

  echo "i386 PC: kernel, initrd and root file system"
  # The kernel and its modules leave the root file system: the initrd takes
  # the few modules that reach the disk.
  local kernel modules
  kernel=$(ls "$root"/boot/vmlinuz-* | head -n 1)
  modules=$(find "$root/lib/modules" "$root/usr/lib/modules" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n 1 || true)
  cp "$kernel" "$stage/vmlinuz"
  local initrd=$stage/initrd
  mkdir -p "$initrd/bin" "$initrd/modules" "$initrd/proc" "$initrd/dev" "$initrd/newroot"
  cp "$root/bin/busybox" "$initrd/bin/busybox"
  local module file
  for module in virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci virtio_blk \
                crc16 mbcache jbd2 crc32c_generic ext4; do
    file=$(find "$modules" -name "$module.ko*" | head -n 1)
    case "$file" in
      "") echo "i386 PC: kernel module $module not found (built in, or renamed)" ;;
      *.xz) xz -dc "$file" > "$initrd/modules/$module.ko" ;;
      *.zst) zstd -qdc "$file" > "$initrd/modules/$module.ko" ;;
      *) cp "$file" "$initrd/modules/$module.ko" ;;
    esac
  done
  install -m 755 "$here/initrd_init.sh" "$initrd/init"
  (cd "$initrd" && find . | cpio -o -H newc --quiet | gzip -9) > "$stage/initrd.img"
  rm -rf "$initrd" "$root"/boot/vmlinuz-* "$root"/boot/initrd* "$modules"

  # What the package scripts would have done.
  cp "$root/usr/share/base-passwd/passwd.master" "$root/etc/passwd"
  cp "$root/usr/share/base-passwd/group.master" "$root/etc/group"
  install -m 755 "$here/guest_init.sh" "$root/sbin/conetools-init"
  # Wine's user32 needs zlib1.dll, which wine takes from its own folder of
  # Windows DLLs and loads only with wine's builtin mark at offset 64: a
  # package script puts the MinGW build there with that mark.
  local windows_dlls=$root/usr/lib/i386-linux-gnu/wine/i386-windows
  cp "$root/usr/i686-w64-mingw32/lib/zlib1.dll" "$windows_dlls/zlib1.dll"
  printf 'Wine builtin DLL' | dd of="$windows_dlls/zlib1.dll" bs=1 seek=64 conv=notrunc status=none
  mkdir -p "$root/root" "$root/tmp" "$root/proc" "$root/sys" "$root/dev"

  mkfs.ext4 -q -F -O ^has_journal -d "$root" "$stage/root.img" 2G
  rm -rf "$root"

  echo "i386 PC: first boot (ldconfig, wine prefix)"
  local prepared
  prepared=$(image_dir=$stage; boot prepare "" | tee "$stage/prepare.log" | tr -d '\r' | grep -a '^CONETOOLS-PC ' || true)
  if [ "$prepared" != "CONETOOLS-PC prepared 0" ]; then
    echo "i386 PC: first boot failed (${prepared:-no report}); its console:" >&2
    tail -n 40 "$stage/prepare.log" >&2
    exit 1
  fi
  mv "$stage" "$image_dir"
}
