// Comets: short arcs racing around the centre at different speeds.
(declare init
  (set $numParticles 24)
  (set $useAspect 1))
(declare particle
  (set $r (+ 0.15 (* 0.015 $particle)))
  (set $a (+ (* $time (- 1.2 (* $particle 0.03))) (* $particle 0.7)))
  (cart $x $y $r $a)
  (cart $xend $yend $r (- $a 0.25))
  (set $style 2)
  (set $fade 0))
